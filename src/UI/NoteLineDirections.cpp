/*
 * Gives each text block without a letter of its own an explicit direction borrowed from its
 * neighbours, and returns the others to automatic. A change to the document queues one update(),
 * which reads every block before it writes any format.
 */
#include "UI/NoteLineDirections.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace {

// The direction of the first letter that has one, as Qt finds it.
std::optional<Qt::LayoutDirection> ownDirection(const QString& text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

NoteLineDirections::NoteLineDirections(QTextDocument* document)
    : QObject(document), document_(document)
{
    // After the change, never inside it: the document is still being edited.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        // A burst of edits shares one queued pass, and the format changes update() makes don't
        // queue another.
        if (updating_ || pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    });
}

void NoteLineDirections::update()
{
    pending_ = false;
    std::vector<QTextBlock> blocks;
    std::vector<std::optional<Qt::LayoutDirection>> own;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        blocks.push_back(block);
        own.push_back(ownDirection(block.text()));
    }
    updating_ = true;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A line that has gained a letter drops its borrowed direction here.
        Qt::LayoutDirection wanted = Qt::LayoutDirectionAuto;
        if (!own[i]) {
            std::optional<Qt::LayoutDirection> near;
            // Starts at i - 1 and does not run for i = 0. With right-to-left, none, left-to-right,
            // the middle line takes right-to-left.
            for (size_t before = i; before-- > 0 && !near;)
                near = own[before];
            for (size_t after = i + 1; after < blocks.size() && !near; ++after)
                near = own[after];
            wanted = near.value_or(QGuiApplication::layoutDirection());
        }
        // Without this skip, a pass with nothing to change would still edit the document.
        if (blocks[i].blockFormat().layoutDirection() == wanted)
            continue;
        // Part of the edit that made it needed, so one undo takes back both.
        QTextCursor cursor(blocks[i]);
        cursor.joinPreviousEditBlock();
        QTextBlockFormat format = blocks[i].blockFormat();
        format.setLayoutDirection(wanted);
        cursor.setBlockFormat(format);
        cursor.endEditBlock();
    }
    updating_ = false;
}
