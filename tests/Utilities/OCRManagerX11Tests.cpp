#include "Utilities/OCRManager.h"

#include "Platform/TextRecognizer.h"

#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

// The copy reaches other programs: xclip reads what the recognizer put on the
// X clipboard.
TEST(OCRManagerX11, CopiedTextIsWhatOtherProgramsPaste)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    const QImage image = RenderedText::render(QSize(520, 120), {{QStringLiteral("Invoice number 4471"), 20, 16, 42},
                                                                {QStringLiteral("Due at the end of May"), 20, 16, 92}});
    std::optional<std::pair<bool, std::optional<QString>>> answer;
    OCRManager::shared().copyTextToClipboard(image, [&](bool copied, const std::optional<QString>& text) {
        answer = {copied, text};
    });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return answer.has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(answer->first);
    EXPECT_EQ(answer->second, QStringLiteral("Invoice number 4471\nDue at the end of May"));

    // Read by xclip, as another program pastes it.
    EXPECT_EQ(Journey::clipboardText(), QStringLiteral("Invoice number 4471\nDue at the end of May"));
}
