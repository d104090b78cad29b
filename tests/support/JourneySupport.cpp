#include "support/JourneySupport.h"

#include "support/AdministeredRoot.h"

#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <iostream>
#include <optional>

namespace Journey {

QString programBinary()
{
    return TestEnvironment::binaryDir() + "/src/pelloquin";
}

namespace {

using XTools::runServing;

std::optional<Window> describe(const QString& id)
{
    bool ok = false;
    const QString geometry = QString::fromUtf8(runServing("xdotool", {"getwindowgeometry", id}, &ok));
    if (!ok)
        return std::nullopt;
    const auto position = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(geometry);
    const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
    if (!position.hasMatch() || !size.hasMatch())
        return std::nullopt;
    Window window;
    window.id = id;
    window.frame = QRect(position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
                         size.captured(2).toInt());
    window.name = QString::fromUtf8(runServing("xdotool", {"getwindowname", id}, &ok)).trimmed();
    return window;
}

QList<Window> search(const QStringList& arguments)
{
    bool ok = false;
    const QString ids = QString::fromUtf8(runServing("xdotool", QStringList{"search", "--onlyvisible"} + arguments, &ok));
    QList<Window> windows;
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts))
        if (const auto window = describe(id.trimmed()))
            windows << *window;
    return windows;
}

}  // namespace

bool xdotool(const QStringList& arguments)
{
    return XTools::xdotool(arguments);
}

bool pressKeys(const QString& keys)
{
    return xdotool({"key", "--clearmodifiers", keys});
}

namespace {

// Moves the pointer to `at` and clicks `button` as it arrives, with no rest
// on the way: a hand often presses while it still moves, and what opens on
// the press must still be there after the release.
bool clickOnArrival(QPoint at, int button)
{
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", QString::number(button)});
}

}  // namespace

bool drag(QPoint from, QPoint to, int steps)
{
    // Without a rest, as a quick hand drags: what is dragged here follows the
    // pointer's place on the screen, which no step's timing changes.
    if (!xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}) || !xdotool({"mousedown", "1"}))
        return false;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    return xdotool({"mouseup", "1"});
}

QImage grabScreen()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage whole(desktop.size(), QImage::Format_RGB32);
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen* screen : QGuiApplication::screens())
        painter.drawPixmap(screen->geometry().topLeft() - desktop.topLeft(), screen->grabWindow(0));
    painter.end();
    return whole;
}

int textFramePixels(const QRect& area, TextFrame frame)
{
    const QImage screen = grabScreen();
    const QRect inside = area.adjusted(4, 4, -4, -4);
    int count = 0;
    for (int y = inside.top(); y < inside.center().y(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (frame == TextFrame::found ? qGray(c.rgb()) > 200 : c.blue() > c.red() + 80)
                ++count;
        }
    return count;
}

int mismatches(const QImage& screen, const QRect& area, const QImage& expected, QPoint origin, int corner, int rim)
{
    const auto inCorner = [&](int x, int y) {
        if (x < area.left() + rim || x > area.right() - rim || y < area.top() + rim || y > area.bottom() - rim)
            return true;
        const bool side = x < area.left() + corner || x > area.right() - corner;
        const bool end = y < area.top() + corner || y > area.bottom() - corner;
        return side && end;
    };
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (inCorner(x, y))
                continue;
            const QPoint inPicture = QPoint(x, y) - origin;
            if (!screen.rect().contains(x, y) || !expected.rect().contains(inPicture) ||
                (screen.pixel(x, y) & 0xffffff) != (expected.pixel(inPicture) & 0xffffff))
                ++count;
        }
    return count;
}

QImage clipboardImage()
{
    return QImage::fromData(XTools::clipboard("image/png"), "PNG");
}

QString clipboardText()
{
    return QString::fromUtf8(XTools::clipboard("UTF8_STRING"));
}

QList<Window> windowsOf(qint64 pid)
{
    return search({"--pid", QString::number(pid)});
}

QString posixPattern(const QString& text)
{
    QString pattern;
    for (const QChar c : text) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

QList<Window> windowsNamed(const QString& name)
{
    QList<Window> windows;
    for (const Window& window : search({"--name", posixPattern(name)}))
        if (window.name == name)
            windows << window;
    return windows;
}

bool activateWindowNamed(const QString& name)
{
    const QList<Window> windows = windowsNamed(name);
    return !windows.isEmpty() && xdotool({"windowactivate", "--sync", windows.first().id});
}

bool waitForWindowNamed(const QString& name, std::chrono::milliseconds timeout)
{
    return TestEnvironment::waitFor([&] { return !windowsNamed(name).isEmpty(); }, timeout);
}

QString activeWindow()
{
    bool ok = false;
    const QString id = QString::fromUtf8(runServing("xdotool", {"getactivewindow"}, &ok)).trimmed();
    return ok ? id : QString();
}

bool waitForActiveWindowNamed(const QString& name, std::chrono::milliseconds timeout)
{
    return TestEnvironment::waitFor([&] {
        bool ok = false;
        const QString active = QString::fromUtf8(runServing("xdotool", {"getactivewindow", "getwindowname"}, &ok)).trimmed();
        return ok && active == name;
    }, timeout);
}

// The tray host embeds the icon as a small window of ours; the X server knows
// where it ended up (Qt's own idea of the icon's geometry is relative to the
// tray's socket).
QPoint trayIconCenter(qint64 pid)
{
    for (const Window& window : windowsOf(pid))
        if (window.frame.width() <= 64 && window.frame.height() <= 64)
            return window.frame.center();
    return QPoint();
}

QRect openTrayMenu(qint64 pid)
{
    QPoint icon;
    if (!TestEnvironment::waitFor([&] { return !(icon = trayIconCenter(pid)).isNull(); }, 10s))
        return QRect();
    // The menu is the tall window of ours that appears beside the icon (not
    // its tooltip, nor a capture away from it).
    const auto menu = [&] {
        for (const Window& window : windowsOf(pid))
            if (window.frame.height() > 150 && window.frame.left() <= icon.x() + 32 &&
                window.frame.right() >= icon.x() - 400 && window.frame.top() <= icon.y() + 32)
                return window.frame;
        return QRect();
    };
    clickOnArrival(icon, 3);
    QRect frame;
    TestEnvironment::waitFor([&] { return !(frame = menu()).isEmpty(); });
    return frame;
}

QRect findTextOnScreen(const QRect& area, const QString& text)
{
    // Recognition reads small menu type better enlarged; word boxes come
    // back in the enlarged picture's pixels.
    constexpr int enlarge = 3;
    const QImage shot = grabScreen().copy(area);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("menu.png"));
    if (!shot.scaled(shot.size() * enlarge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(picture))
        return QRect();
    bool ok = false;
    const QString tsv = QString::fromUtf8(
        runServing(QStringLiteral("tesseract"), {picture, QStringLiteral("stdout"), QStringLiteral("--psm"),
                                                 QStringLiteral("6"), QStringLiteral("tsv")}, &ok, 60s));
    if (!ok)
        return QRect();
    // Rows: level page block par line word left top width height conf text.
    struct Line {
        QStringList words;
        QRect box;
    };
    QMap<QString, Line> lines;
    QStringList order;
    for (const QString& row : tsv.split(u'\n')) {
        const QStringList cells = row.split(u'\t');
        if (cells.size() < 12 || cells[0] != QLatin1String("5") || cells[11].trimmed().isEmpty())
            continue;
        const QString key = cells.mid(1, 4).join(u'.');
        if (!lines.contains(key))
            order << key;
        Line& line = lines[key];
        line.words << cells[11].trimmed();
        line.box |= QRect(cells[6].toInt(), cells[7].toInt(), cells[8].toInt(), cells[9].toInt());
    }
    const auto plain = [](const QString& words) {
        QString out;
        for (const QChar c : words)
            if (c.isLetterOrNumber() || c == u' ')
                out += c.toLower();
        return out.simplified();
    };
    const QString wanted = plain(text);
    for (const QString& key : order) {
        const Line& line = lines[key];
        // A line may carry the item's shortcut after its title, and its
        // picture before it, which recognition may read as a stray letter or two.
        QString read = plain(line.words.join(u' '));
        while (read.indexOf(u' ') > 0 && read.indexOf(u' ') <= 2 && !wanted.startsWith(read.left(read.indexOf(u' ') + 1)))
            read = read.mid(read.indexOf(u' ') + 1);
        if (read == wanted || read.startsWith(wanted + u' '))
            return QRect(area.topLeft() + line.box.topLeft() / enlarge, line.box.size() / enlarge);
    }
    return QRect();
}

QString textOnScreen(const QRect& area)
{
    constexpr int enlarge = 3;
    const QImage shot = grabScreen().copy(area);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("text.png"));
    if (!shot.scaled(shot.size() * enlarge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(picture))
        return QString();
    bool ok = false;
    const QString text = QString::fromUtf8(runServing(
        QStringLiteral("tesseract"), {picture, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6")}, &ok, 60s));
    return ok ? text : QString();
}

QRect findButtonOnScreen(const QRect& area, const QString& title)
{
    const QImage shot = grabScreen().copy(area).convertToFormat(QImage::Format_Grayscale8);
    const auto light = [&](int x, int y) { return qGray(shot.pixel(x, y)) > 200; };
    // Letters and digits without their accents: the tesseract program reads
    // with its English model.
    const auto plain = [](const QString& text) {
        QString out;
        for (const QChar c : text.normalized(QString::NormalizationForm_D))
            if (c.isLetterOrNumber())
                out += c.toLower();
        return out;
    };
    const QString wanted = plain(title);
    // Each light box, found by filling from its first pixel; the dark title
    // inside it leaves holes but not a second box.
    QList<bool> seen(qsizetype(shot.width()) * shot.height(), false);
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (seen[qsizetype(y) * shot.width() + x] || !light(x, y))
                continue;
            QRect box;
            qint64 filled = 0;
            QList<QPoint> pending{{x, y}};
            seen[qsizetype(y) * shot.width() + x] = true;
            while (!pending.isEmpty()) {
                const QPoint p = pending.takeLast();
                box |= QRect(p, QSize(1, 1));
                ++filled;
                for (const QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (!shot.rect().contains(next) || seen[qsizetype(next.y()) * shot.width() + next.x()]
                        || !light(next.x(), next.y()))
                        continue;
                    seen[qsizetype(next.y()) * shot.width() + next.x()] = true;
                    pending.append(next);
                }
            }
            // Too small for a title, taller than a button even on a screen
            // scaled five times (a window's light body), or mostly holes (a
            // large light letter on a dark ground).
            if (box.width() < 24 || box.height() < 14 || box.height() > 200
                || filled * 10 < qint64(box.width()) * box.height() * 6)
                continue;
            // Small titles are enlarged to a height the tesseract program reads.
            const int enlarge = box.height() < 50 ? 3 : 1;
            QTemporaryDir folder;
            const QString picture = folder.filePath(QStringLiteral("button.png"));
            if (!shot.copy(box).scaled(box.size() * enlarge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(picture))
                return QRect();
            bool ok = false;
            const QString read = QString::fromUtf8(runServing(
                QStringLiteral("tesseract"), {picture, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("7")},
                &ok, 60s));
            if (ok && plain(read) == wanted)
                return box.translated(area.topLeft());
        }
    }
    return QRect();
}

bool clickMenuItem(const QRect& menu, const QString& title)
{
    // A menu once read is known by its picture: one that shows the same
    // pixels has the item in the same place, and reading it again would only
    // cost seconds of a busy machine (a journey may open the same menu ten
    // times). A menu not yet painted, or any other, is read.
    struct Read {
        QImage menu;
        QRect item;  // in the menu
    };
    static QHash<QString, Read> known;
    const auto shown = [&] { return grabScreen().copy(menu); };
    QRect item;
    const auto it = known.constFind(title);
    if (it != known.constEnd() && TestEnvironment::waitFor([&] { return shown() == it->menu; }, 2s)) {
        item = it->item.translated(menu.topLeft());
    } else {
        // One reading can take seconds on a busy machine; a few tries are allowed.
        if (!TestEnvironment::waitFor([&] { return !(item = findTextOnScreen(menu, title)).isEmpty(); }, 60s))
            return false;
        known.insert(title, Read{shown(), item.translated(-menu.topLeft())});
    }
    return xdotool({"mousemove", QString::number(item.center().x()), QString::number(item.center().y()), "click", "1"});
}

// --- PictureWindow

PictureWindow::PictureWindow(const QImage& picture, QPoint topLeft)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    , picture_(picture.convertToFormat(QImage::Format_RGB32))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(QRect(topLeft, picture_.size()));
}

void PictureWindow::setPicture(const QImage& picture)
{
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    repaint();
}

bool PictureWindow::showAndWait()
{
    show();
    return TestEnvironment::waitFor([this] {
        return mismatches(grabScreen(), geometry(), picture_, geometry().topLeft()) == 0;
    });
}

void PictureWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, picture_);
}

// --- JourneyTest

void JourneyTest::SetUp()
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "journeys need the desktop of scripts/with-desktop";
    profile_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelloquin-journey-profile-XXXXXX"));
    ASSERT_TRUE(profile_->isValid());
    for (const char* folder : {"/.config", "/.local/share", "/.local/state", "/.cache", "/runtime", "/etc-xdg"})
        QDir().mkpath(profile_->path() + QLatin1String(folder));
    QFile::setPermissions(profile_->path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A key held a moment too long on a loaded machine must not repeat: a
    // second capture hotkey would restart the selection under the drag.
    TestEnvironment::runProgram(QStringLiteral("xset"), {"r", "off"});

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
    // PELLOQUIN_JOURNEY_SHOTS keeps every journey's steps there, passed or not.
    keepShots_ = qEnvironmentVariableIsSet("PELLOQUIN_JOURNEY_SHOTS");
    shots_ = keepShots_ ? qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS") + QLatin1Char('/') + name
                        : QDir::tempPath() + QStringLiteral("/pelloquin-journey-") + name;
    QDir(shots_).removeRecursively();
    QDir().mkpath(shots_);
}

void JourneyTest::TearDown()
{
    if (HasFailure()) {
        screenshot(QStringLiteral("failure"));
        std::cerr << "Journey screenshots in " << shots_.toStdString() << "\nEnd of the program's log:\n"
                  << logText().right(6000).toStdString() << std::endl;
    } else if (keepShots_) {
        std::cout << "Journey screenshots in " << shots_.toStdString() << std::endl;
    } else {
        QDir(shots_).removeRecursively();
    }
    stopProgram();
}

QString JourneyTest::logPath() const
{
    return profile_->path() + QStringLiteral("/.local/state/MorrowFell/Pelloquin/Logs/pelloquin.log");
}

QString JourneyTest::logText() const
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void JourneyTest::writePreferences(const QJsonObject& values)
{
    const QString folder = profile_->path() + QStringLiteral("/.config/MorrowFell/Pelloquin");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(values).toJson());
}

QJsonObject JourneyTest::setUpDone()
{
    return QJsonObject{{"hasSeenWelcomeFlow", true}, {"hasCompletedOnboarding", true}};
}

QProcessEnvironment JourneyTest::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString root = profile_->path();
    environment.insert("HOME", root);
    environment.insert("XDG_CONFIG_HOME", root + "/.config");
    environment.insert("XDG_DATA_HOME", root + "/.local/share");
    environment.insert("XDG_STATE_HOME", root + "/.local/state");
    environment.insert("XDG_CACHE_HOME", root + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
    environment.insert("XDG_CONFIG_DIRS", root + "/etc-xdg");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("PATH", fakeProgramsPath() + ':' + environment.value("PATH"));
    return environment;
}

QString JourneyTest::fakeProgramsPath() const
{
    return profile_->path() + QStringLiteral("/fake-programs");
}

void JourneyTest::installFakeProgram(const QString& name, const QString& script)
{
    ASSERT_TRUE(QDir().mkpath(fakeProgramsPath()));
    QFile file(fakeProgramsPath() + '/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script.toUtf8() + '\n');
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void JourneyTest::startProgram(const QStringList& arguments, const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = this->environment();
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    program_ = std::make_unique<QProcess>();
    program_->setProgram(binary_);
    program_->setArguments(arguments);
    if (ordinaryFileAccess_) {
        // setpriv replaces itself with the program: the same process id.
        program_->setProgram(QStringLiteral("setpriv"));
        program_->setArguments(QStringList{QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
                                           QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), binary_} + arguments);
    }
    if (account_ >= 0) {
        const QString id = QString::number(account_);
        program_->setArguments(QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                           QStringLiteral("--clear-groups"), program_->program()} + program_->arguments());
        program_->setProgram(QStringLiteral("setpriv"));
    }
    if (administered_ && !AdministeredRoot::runningAsRoot()) {
        const QStringList command = AdministeredRoot::command(profile_->path() + "/etc-xdg", program_->program(),
                                                              program_->arguments());
        program_->setProgram(command.first());
        program_->setArguments(command.mid(1));
        environment.insert("XDG_CONFIG_DIRS", AdministeredRoot::folder);
    }
    program_->setProcessEnvironment(environment);
    // The log file has every line; the terminal gets only the program's errors.
    program_->setStandardOutputFile(QProcess::nullDevice());
    program_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (keepErrorOutput_) {
        program_->setProcessChannelMode(QProcess::SeparateChannels);
        program_->setStandardErrorFile(profile_->path() + QStringLiteral("/error-output.txt"), QIODevice::Append);
    }
    program_->start();
    ASSERT_TRUE(program_->waitForStarted());
}

QString JourneyTest::errorOutput() const
{
    QFile file(profile_->path() + QStringLiteral("/error-output.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void JourneyTest::administerWith(const QByteArray& managed)
{
    const QString path = profile_->path() + "/etc-xdg/MorrowFell/Pelloquin/managed.json";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(managed), managed.size());
    file.close();
    administered_ = true;
}

void JourneyTest::stopProgram()
{
    if (!program_)
        return;
    if (program_->state() != QProcess::NotRunning) {
        program_->terminate();
        if (!TestEnvironment::waitFor([this] { return program_->state() == QProcess::NotRunning; }, 5s)) {
            program_->kill();
            program_->waitForFinished(5000);
        }
    }
    program_.reset();
}

int JourneyTest::logCount(const QString& line) const
{
    return int(logText().count(line));
}

bool JourneyTest::waitForLog(const QString& line, int count, std::chrono::milliseconds timeout)
{
    return TestEnvironment::waitFor([&] { return logCount(line) >= count; }, timeout);
}

void JourneyTest::startReadyProgram(const QStringList& arguments, const QProcessEnvironment& extra)
{
    startProgram(arguments, extra);
    ASSERT_TRUE(waitForLog(QStringLiteral("Skipping Onboarding - Completing Setup")));
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));
}

void JourneyTest::pinOverWallpaper(PictureWindow& wallpaper, const QImage& picture, const QRect& area)
{
    writePreferences(setUpDone());
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, picture, wallpaper.pos()));
}

bool JourneyTest::waitForSelectionPanels()
{
    return TestEnvironment::waitFor([] { return !windowsNamed(QStringLiteral("Pelloquin selection")).isEmpty(); }, 10s);
}

bool JourneyTest::startCaptureByHotkey()
{
    const int before = logCount(QStringLiteral("Creating RegionSelector"));
    return pressKeys(QStringLiteral("super+n")) && waitForLog(QStringLiteral("Creating RegionSelector"), before + 1) &&
           waitForSelectionPanels();
}

bool JourneyTest::dragAndPin(const QRect& area)
{
    const int before = logCount(QStringLiteral("OverlayWindow presented"));
    return drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height())) &&
           waitForLog(QStringLiteral("OverlayWindow presented"), before + 1);
}

bool JourneyTest::waitForPixels(const QRect& area, const QImage& expected, QPoint origin, int corner,
                                std::chrono::milliseconds timeout)
{
    // A pinned capture (rounded corners) also draws its edge line where no
    // compositor gives it a shadow: one point, two pixels on a doubled screen.
    const int rim = corner > 0 ? 2 : 0;
    return TestEnvironment::waitFor(
        [&] { return mismatches(grabScreen(), area, expected, origin, corner, rim) == 0; }, timeout);
}

QRect JourneyTest::openTrayMenuOfProgram(QString* why)
{
    const auto fail = [&](const char* reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return QRect();
    };
    QPoint icon;
    if (!TestEnvironment::waitFor([&] { return !(icon = trayIconCenter(pid())).isNull(); }, 10s))
        return fail("no tray icon of the program is shown");
    // The menu is the tall window of ours that appears beside the icon (not
    // its tooltip, nor a capture, whose shadow may reach up to the icon).
    QStringList shownBefore;
    for (const Window& window : windowsOf(pid()))
        shownBefore << window.id;
    const auto menuFrame = [&] {
        for (const Window& window : windowsOf(pid()))
            if (!shownBefore.contains(window.id) && window.frame.height() > 150 &&
                window.frame.left() <= icon.x() + 32 && window.frame.right() >= icon.x() - 400 &&
                window.frame.top() <= icon.y() + 32)
                return window.frame;
        return QRect();
    };
    clickOnArrival(icon, 3);
    QRect frame;
    if (!TestEnvironment::waitFor([&] { return !(frame = menuFrame()).isEmpty(); }))
        return fail("the tray menu did not open");
    screenshot(QStringLiteral("tray-menu"));
    return frame;
}

bool JourneyTest::chooseFromTrayMenu(const QStringList& keys, QString* why)
{
    if (openTrayMenuOfProgram(why).isEmpty())
        return false;
    for (const QString& key : keys)
        pressKeys(key);
    return pressKeys(QStringLiteral("Return"));
}

bool JourneyTest::chooseFromNoteMenu(const QString& noteTitle, int fromBottom)
{
    const QList<Window> notes = windowsNamed(noteTitle);
    if (notes.size() != 1)
        return false;
    const qsizetype windows = windowsOf(pid()).size();
    const QPoint onNote = notes.first().frame.topLeft() + QPoint(110, 60);
    if (!xdotool({"mousemove", QString::number(onNote.x()), QString::number(onNote.y()), "click", "3"})
        || !TestEnvironment::waitFor([&] { return windowsOf(pid()).size() > windows; }))
        return false;
    for (int i = 0; i < fromBottom; ++i)
        if (!pressKeys(QStringLiteral("Up")))
            return false;
    return pressKeys(QStringLiteral("Return"));
}

bool JourneyTest::chooseTrayMenuItem(const QString& title, QString* why)
{
    const QRect menu = openTrayMenuOfProgram(why);
    if (menu.isEmpty())
        return false;
    if (!clickMenuItem(menu, title)) {
        if (why)
            *why = QStringLiteral("the tray menu has no item \"%1\"").arg(title);
        pressKeys(QStringLiteral("Escape"));
        return false;
    }
    return true;
}

QString JourneyTest::captureOver(const QRect& area) const
{
    QString id;
    TestEnvironment::waitFor([&] { return !(id = windowCovering(area)).isEmpty(); });
    return id;
}

QRect JourneyTest::frameOf(const QString& id) const
{
    for (const Window& window : windowsOf(pid()))
        if (window.id == id)
            return window.frame;
    return {};
}

QString JourneyTest::windowCovering(const QRect& area) const
{
    for (const Window& window : windowsOf(pid()))
        if (window.frame.contains(area))
            return window.id;
    return QString();
}

bool JourneyTest::pressCapture(const QRect& area)
{
    // A window that maps late (the main window on a busy machine) can take
    // the keyboard back just after the press; a user then presses again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString capture;
        if (!TestEnvironment::waitFor([&] { return !(capture = windowCovering(area)).isEmpty(); }))
            return false;
        const auto frame = [&] {
            for (const Window& window : windowsOf(pid()))
                if (window.id == capture)
                    return window.frame;
            return QRect();
        };
        const QRect before = frame();
        const auto moveTo = [](QPoint p) { return xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}); };
        // Each leg waits for the capture to follow: two moves handled as one
        // would never have left the click distance.
        const QPoint grip = area.center();
        const QPoint away(24, 24);
        const bool travelled = moveTo(grip) && xdotool({"mousedown", "1"}) && moveTo(grip + away) &&
                               TestEnvironment::waitFor([&] { return frame().topLeft() == before.topLeft() + away; }) &&
                               moveTo(grip) && TestEnvironment::waitFor([&] { return frame() == before; });
        if (!xdotool({"mouseup", "1"}))
            return false;
        if (travelled && TestEnvironment::waitFor([&] { return activeWindow() == capture; }, 3s) &&
            !TestEnvironment::waitFor([&] { return activeWindow() != capture; }, 300ms))
            return true;
    }
    return false;
}

void JourneyTest::chooseFromTrayMenu(const QString& key)
{
    QString why;
    ASSERT_TRUE(chooseFromTrayMenu(key.split(u' ', Qt::SkipEmptyParts), &why)) << why.toStdString();
}

QRect JourneyTest::openMenuOver(const QRect& area)
{
    const QPoint click = area.center();
    QRect frame;
    const auto menuShown = [&] {
        for (const Window& window : windowsOf(pid()))
            if (window.frame.height() > 300 && (window.frame.topLeft() - click).manhattanLength() < 40) {
                frame = window.frame;
                return true;
            }
        return false;
    };
    if (!xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "3"}) ||
        !TestEnvironment::waitFor(menuShown, 10s))
        return QRect();
    return frame;
}

bool JourneyTest::chooseFromCaptureMenu(const QRect& area, const QString& title, QString* why)
{
    const QRect menu = openMenuOver(area);
    if (menu.isEmpty()) {
        if (why)
            *why = QStringLiteral("no menu opened on the capture");
        return false;
    }
    screenshot(QStringLiteral("capture-menu"));
    if (!clickMenuItem(menu, title)) {
        if (why)
            *why = QStringLiteral("the capture's menu has no item \"%1\"").arg(title);
        pressKeys(QStringLiteral("Escape"));
        return false;
    }
    return true;
}

bool JourneyTest::chooseFromCaptureSubmenu(const QRect& area, const QString& submenu, const QString& item, QString* why)
{
    const QList<Window> before = windowsOf(pid());
    const QRect menu = openMenuOver(area);
    if (menu.isEmpty()) {
        *why = QStringLiteral("no menu opened on the capture");
        return false;
    }
    // Read without the icons' column: a checked item's icon sits in a
    // box that reads as letters.
    if (!clickMenuItem(menu.adjusted(24, 0, 0, 0), submenu)) {
        *why = QStringLiteral("the capture's menu has no item \"%1\"").arg(submenu);
        return false;
    }
    // The submenu is the window of ours that opened beside the menu.
    QRect frame;
    const auto opened = [&] {
        for (const Window& window : windowsOf(pid())) {
            bool known = false;
            for (const Window& old : before)
                known = known || old.id == window.id;
            if (!known && window.frame.height() < 400 && window.frame.height() > 60 && !window.frame.contains(area.center()))
                frame = window.frame;
        }
        return !frame.isEmpty();
    };
    if (!TestEnvironment::waitFor(opened, 10s)) {
        *why = QStringLiteral("the submenu %1 did not open").arg(submenu);
        return false;
    }
    screenshot(QStringLiteral("submenu"));
    if (!clickMenuItem(frame, item)) {
        *why = QStringLiteral("the submenu has no item \"%1\"").arg(item);
        return false;
    }
    return true;
}

void JourneyTest::screenshot(const QString& step)
{
    grabScreen().save(shots_ + QStringLiteral("/%1-%2.png").arg(++step_, 2, 10, QLatin1Char('0')).arg(step));
}

}  // namespace Journey
