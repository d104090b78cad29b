#pragma once

#include <QColor>
#include <QImage>
#include <QObject>

#include <memory>
#include <optional>

// The highlight border of a pinned capture: a thick coloured border put on a
// view for a while, after which the view gets its own border back. Highlights
// may overlap (a copy flash during the save highlight, the find blink on every
// capture, two quick copies), so each view keeps the border it had before its
// first highlight and a count of the highlights still on; only the last one to
// end puts that border back.
class NeonFeedbackLayer {
public:
    struct Border {
        QColor color;  // invalid: no border colour
        double width = 0;
        bool operator==(const Border&) const = default;
    };

    // What a highlight acts on: a view with a border.
    class Target {
    public:
        virtual ~Target() = default;
        virtual QObject* view() const = 0;  // identifies the view; its end ends the bookkeeping
        virtual Border border() const = 0;
        virtual void setBorder(const Border& border) = 0;
        // The colour used when a highlight names none.
        virtual QColor highlightColor() const = 0;
    };

    static constexpr const char* feedbackLayerName = "NeonFeedbackBorder";

    // Saves the view's border on its first highlight and puts on the highlight.
    static void show(Target& target, std::optional<QColor> color, double borderWidth = 6);
    // Ends one highlight; the last to end gives the view its own border back.
    // Without a highlight on, nothing changes.
    static void hide(Target& target);
    // Shows, then hides after `duration` seconds (dropped if the view is gone).
    static void flash(std::shared_ptr<Target> target, std::optional<QColor> color, double duration = 1.0,
                      double borderWidth = 6);

    // Highlights now on `view`.
    static int activeHighlights(const QObject* view);

    // The highlight colour for a capture: yellow when at least half of eight
    // samples along its edges are strong red, else red; red without sampling
    // for an empty image or one of 10,000,000 pixels or more.
    static QColor chooseHighlightColor(const QImage& image);
    static QColor systemRed() { return QColor(255, 59, 48); }
    static QColor systemYellow() { return QColor(255, 204, 0); }
};
