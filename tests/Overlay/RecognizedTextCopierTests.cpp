/*
 * Checks what copying recognized text leaves behind: how its characters are counted, what stays on
 * the clipboard and what the audit log records. The three emoji copied in the second test take six
 * UTF-16 units, so textLength=3 shows the log counts characters as the first test does, not as
 * QString::size() would.
 */
#include "Core/AuditLogger.h"
#include "Overlay/RecognizedTextCopier.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RecognizedTextCopier, CountsCharactersAsAReaderDoes)
{
    struct Case {
        QString text;
        qsizetype count;
    };
    // The newline counts as one character: 8 + 1 + 8 = 17. The accented case holds five QChars but
    // reads as three letters.
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("line one\nline two"), 17},
        {QStringLiteral("👍🏽🇩🇪👨‍👩‍👧"), 3},  // skin tone, flag and family sequences
        {QStringLiteral("e\u0301te\u0301"), 3},      // combining accents
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecognizedTextCopier::characterCount(c.text), c.count) << c.text.toStdString();
}

TEST(RecognizedTextCopier, LeavesOnlyThePlainTextOnTheClipboardAndAuditsTheCopy)
{
    // Seeding an image and HTML makes the later checks fail if the copy merely adds text to the
    // old contents. The clipboard takes ownership of the object.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* earlier = new QMimeData;
    earlier->setImageData(picture);
    earlier->setHtml(QStringLiteral("<b>old</b>"));
    QGuiApplication::clipboard()->setMimeData(earlier);

    QTemporaryDir folder;
    AuditLogger audit(folder.path());
    const QUuid capture = QUuid::fromString(QStringLiteral("5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3"));
    RecognizedTextCopier::copy(QStringLiteral("😀😃😄"), capture, audit);

    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), QStringLiteral("😀😃😄"));
    EXPECT_FALSE(now->hasImage());
    EXPECT_FALSE(now->hasHtml());

    audit.waitForPendingWrites();
    QFile file(audit.logPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("[COPY] [ID:5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3] "
                                            "Text copied via selection {textLength=3}")))
        << log.toStdString();
}
