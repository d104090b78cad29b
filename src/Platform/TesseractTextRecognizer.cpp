#include "Platform/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace {

// Screens are about 96 dots per inch; telling Tesseract so keeps it from
// guessing (and from warning about a missing resolution on every call).
constexpr int screenResolution = 96;

QImage toGray(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Transparent pixels of a capture are shown over the dark overlay; flatten
    // them onto white so that Tesseract sees text on a plain page.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < flat.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
            auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
            for (int x = 0; x < flat.width(); ++x) {
                const int a = qAlpha(in[x]);
                out[x] = qRgb(qRed(in[x]) + 255 - a, qGreen(in[x]) + 255 - a, qBlue(in[x]) + 255 - a);
            }
        }
        return flat.convertToFormat(QImage::Format_Grayscale8);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Tesseract runs parts of its network on OpenMP threads that spin while they
// wait. On a busy machine (several recognitions at once, a build running)
// those spinning threads starve each other and one recognition takes minutes
// instead of a fraction of a second. Dynamic adjustment lets libgomp hand out
// only as many threads as there are idle processors. The setting belongs to
// the calling thread, so it is made before every recognition; libgomp is
// already loaded with Tesseract, and is looked up rather than linked.
void letOpenMpAdjustToLoad()
{
    using SetDynamic = void (*)(int);
    static const auto setDynamic = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    if (setDynamic)
        setDynamic(1);
}

void setImage(tesseract::TessBaseAPI& api, const QImage& gray)
{
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                 static_cast<int>(gray.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
}

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString dataPath, QString language)
    : dataPath_(std::move(dataPath)), language_(std::move(language))
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    std::scoped_lock lock(mutex_);
    if (api_)
        api_->End();
}

QString TesseractTextRecognizer::prepare()
{
    std::scoped_lock lock(mutex_);
    return prepareLocked();
}

QString TesseractTextRecognizer::prepareLocked()
{
    if (prepared_)
        return prepareError_;
    prepared_ = true;
    const QString model = dataPath_ + u'/' + language_ + QStringLiteral(".traineddata");
    if (!QFileInfo::exists(model)) {
        prepareError_ = QStringLiteral("text model not found: ") + model;
        return prepareError_;
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Keep Tesseract's own chatter off our standard error.
    api->SetVariable("debug_file", "/dev/null");
    const QByteArray path = dataPath_.toLocal8Bit();
    const QByteArray lang = language_.toLocal8Bit();
    if (api->Init(path.constData(), lang.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        prepareError_ = QStringLiteral("text engine could not load ") + model;
        return prepareError_;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api_ = std::move(api);
    return {};
}

int TesseractTextRecognizer::upscaleFactor(int medianLineHeight)
{
    if (medianLineHeight <= 0 || medianLineHeight >= smallTextLineHeight)
        return 1;
    return medianLineHeight * 3 < smallTextLineHeight ? 3 : 2;
}

int TesseractTextRecognizer::medianLineHeightLocked()
{
    std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
    if (!it)
        return 0;
    std::vector<int> heights;
    do {
        int left, top, right, bottom;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            heights.push_back(bottom - top);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

QList<RecognizedLine> TesseractTextRecognizer::readLinesLocked(const QSize& original, int scale)
{
    QList<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (!it)
        return lines;
    const double width = original.width();
    const double height = original.height();
    do {
        if (it->Empty(tesseract::RIL_TEXTLINE))
            continue;
        std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        int left, top, right, bottom;
        if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            continue;
        RecognizedLine line;
        line.text = QString::fromUtf8(utf8.get()).trimmed();
        line.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
        const double x = left / double(scale), y = top / double(scale);
        const double w = (right - left) / double(scale), h = (bottom - top) / double(scale);
        // Tesseract counts from the top; our boxes count from the bottom.
        line.boundingBox = QRectF(x / width, (height - y - h) / height, w / width, h / height);
        lines.append(line);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

TextRecognitionResult TesseractTextRecognizer::recognize(const QImage& image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return TextRecognitionResult::failure(QStringLiteral("no picture to read"));

    std::scoped_lock lock(mutex_);
    if (const QString error = prepareLocked(); !error.isEmpty())
        return TextRecognitionResult::failure(error);
    letOpenMpAdjustToLoad();

    const QImage gray = toGray(image);
    setImage(*api_, gray);
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    const int scale = upscaleFactor(medianLineHeightLocked());
    QImage input = gray;
    if (scale > 1) {
        // Small text is read far better enlarged; the layout found above is
        // thrown away and found again on the enlarged picture.
        input = gray.scaled(gray.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        setImage(*api_, input);
    }
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        return TextRecognitionResult::failure(QStringLiteral("the text engine could not read the picture"));
    }
    TextRecognitionResult result;
    result.lines = readLinesLocked(image.size(), scale);
    api_->Clear();
    return result;
}
