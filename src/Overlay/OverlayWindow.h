#pragma once

#include "Annotation/Stroke.h"
#include "Annotation/ToolType.h"
#include "Capture/CaptureMetadata.h"
#include "Overlay/TextSelectionViewFactory.h"
#include "Overlay/CaptureShadow.h"
#include "Overlay/CropEdge.h"
#include "Overlay/CropGeometry.h"
#include "Overlay/OverlayClickTracker.h"
#include "Overlay/OverlayContentViewDelegate.h"
#include "Platform/Desktop.h"
#include "Platform/GlobalGeometry.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AnnotationLayer;
class CompositorDetector;
class CropHandle;
class GlobalButtonMonitor;
class KeyboardState;
class OverlayContentView;
class OverlayInstruments;
class OverlayTextField;
class OverlayToolState;
class OverlayWindowDelegate;
class PointerGesture;
class QTimer;
class TextRecognizer;

// One pinned capture: a borderless, always-on-top window showing the capture
// image with its annotation layer, sized capture pixels x zoom / scale factor
// in points. Implementation by concern:
//   OverlayWindow.cpp        construction, window set-up, cleanup, screens, owner
//   OverlayWindow+Zoom.cpp   display image, zoom, frame constraint, flattening
//   OverlayWindow+Pointer.cpp  pointer routing (each press becomes a PointerGesture),
//                            the strokes' one edit path, erasing
//   OverlayWindow+Clicks.cpp click, double click and close behaviour
//   OverlayWindow+Keys.cpp   the tool shortcuts and the content view's keys
//   OverlayWindow+Text.cpp   in-place text entry
//   OverlayWindow+Lock.cpp   lock, lock to display and their badges
//   OverlayWindow+Ghost.cpp  ghost mode, grayscale and the ruler switch
//   OverlayWindow+Crop.cpp   crop mode and the selection crop
//   OverlayWindow+EdgeCrop.cpp  the edge handles and their trim
//   OverlayWindow+Feedback.cpp  the highlight border and the copied toast
//   OverlayWindow+SmartRestore.cpp  showing only with the pinned applications
//   OverlayWindow+Modes.cpp  the hand-over to the instruments
//   OverlayWindow+TextSelection.cpp  selecting and copying recognised text
//   OverlayWindow+FloatingToast.cpp  the instruments' floating confirmation
//   OverlayWindow+Shadow.cpp  the capture's own shadow on a compositing desktop
class OverlayWindow : public QWidget, public OverlayContentViewDelegate {
    Q_OBJECT

public:
    // The platform services a window uses; null members mean the shared ones.
    struct Environment {
        Desktop* desktop = nullptr;
        KeyboardState* keyboard = nullptr;
        CompositorDetector* compositor = nullptr;
        TextRecognizer* textRecognizer = nullptr;  // null: the program's engine
        GlobalButtonMonitor* buttons = nullptr;     // presses outside our windows
    };

    // --- Construction -------------------------------------------------------
    // Sizes and places the window from the image and its record (the record is
    // copied; its scale factor is replaced by that of the screen under the
    // capture). Content and annotations are in place; the window is not shown.
    OverlayWindow(QImage image, const CaptureMetadata& metadata);
    OverlayWindow(QImage image, const CaptureMetadata& metadata, Environment environment);
    ~OverlayWindow() override;

    // --- Owner ---------------------------------------------------------------
    OverlayWindowDelegate* overlayDelegate() const;
    void setOverlayDelegate(OverlayWindowDelegate* delegate);

    // --- The capture -----------------------------------------------------------
    const QImage& capturedImage() const { return capturedImage_; }
    // Replaces the image shown (crops do); the window keeps its size.
    void setCapturedImage(QImage image);
    // For an image that is no screen grab (read back from the cache): at its
    // first showing the window's whole picture is drawn before its map and
    // handed to the X server, which shows it the moment the window is
    // mapped, however long the window's own first paint then takes.
    void paintBeforeFirstMap() { backdropPending_ = true; }
    const CaptureMetadata& metadata() const { return metadata_; }
    OverlayContentView* overlayView() const { return overlayView_; }
    // The rounded outline the native window is cut to without a compositor;
    // empty when the window is a plain rectangle.
    const QRegion& windowShape() const { return windowShape_; }
    // Read-only: the strokes change through replaceStrokes alone.
    const AnnotationLayer* annotationLayer() const { return annotationLayer_.get(); }
    DisplayID sourceDisplayID() const { return sourceDisplayID_; }

    // --- Window frame (global points, y up) ------------------------------------
    GlobalRect frame() const;
    // Shows the capture over `frame`: the window covers it with whole points,
    // and the capture is drawn at its own place inside (contentRect()), so on
    // a scaled screen a capture that starts or ends between two points keeps
    // its device pixels one to one.
    void setFrame(const GlobalRect& frame);
    // Moves the window; the capture keeps its place inside.
    void setFrameOrigin(GlobalPoint origin);
    // Where the capture lies in its content view (points, y down): the whole
    // view unless a frame between points made the view larger.
    QRectF contentRect() const;
    // Where the content view lies in the window: all of it, but for the clear
    // margin the shadow is drawn in on a compositing desktop.
    QRect contentBounds() const;
    // True while the capture casts its own shadow (a compositor runs and the
    // window can be see-through).
    bool showsShadow() const;
    // Keeps a 64-point strip of a proposed frame on `screen`; unchanged without one.
    static GlobalRect constrainFrameRect(const GlobalRect& proposed, const std::optional<DesktopScreen>& screen);

    // --- Stacking and group drags (application controller) ---------------------
    std::optional<GlobalPoint> initialWindowOrigin;  // origin when a drag began
    std::optional<GlobalRect> originalFrame;         // frame before stacking
    std::optional<GlobalPoint> stackOffset;          // offset inside a stack
    void prepareForGroupDrag();
    // A capture whose frame meets no screen (its monitor was removed while it
    // was hidden) is moved, centred, into the primary screen's visible frame
    // so that showing it again always brings it within reach. True when moved.
    bool rescueOntoScreenIfStranded();
    static std::optional<GlobalPoint> rescuedOrigin(const GlobalRect& windowFrame, const QList<GlobalRect>& screenRects,
                                                    const std::optional<GlobalRect>& preferredScreen);
    static GlobalPoint centeredAndClampedOrigin(const GlobalRect& windowFrame, const GlobalRect& targetScreen);

    // --- Zoom, display and flattening -----------------------------------------
    void setZoom(double zoom);  // ignored unless one of Constants::zoomLevels
    void toggleZoom();          // next zoom level, wrapping
    // The capture with its strokes burnt in, at the capture's pixel size.
    QImage renderFlattenedImage() const;
    bool hasAnnotations() const;
    // Callers ask for this before caching, saving or copying the record; the
    // record and the layer already hold the same strokes (replaceStrokes).
    void updateMetadataAnnotations();

    // --- Tools and strokes -----------------------------------------------------
    // The one application-wide tool; none means the pointer moves the window.
    std::optional<ToolType> currentTool() const;
    void setCurrentTool(std::optional<ToolType> tool);
    // The only way the strokes change: the record's list and the annotation
    // layer take the same strokes, in drawing order. After the layer changed
    // size (a crop, a trim) every stroke must be laid out afresh.
    enum class StrokeLayout { kept, afresh };
    void replaceStrokes(const QList<Stroke>& strokes, StrokeLayout layout = StrokeLayout::kept);
    void addStroke(const Stroke& stroke);
    void eraseStroke(QPointF normalizedPoint);
    // Shows the stroke being drawn over the others; it is no stroke of the
    // capture until added.
    void showStrokeInProgress(const Stroke& stroke);

    // --- Pointer geometry --------------------------------------------------------
    QPointF normalizedPoint(QPointF viewPoint) const;
    std::optional<Stroke> hitTestTextAnnotation(QPointF normalizedPoint) const;

    // --- In-place text entry ---------------------------------------------------
    // Opens a text field with its top-left corner at `point` (view points); an
    // existing text stroke is edited in place and stays until the edit commits.
    void startTextEntry(QPointF point, const std::optional<Stroke>& existingStroke = std::nullopt);
    void commitTextEntry();
    void cancelTextEntry();
    void updateActiveTextAttributes();
    OverlayTextField* activeTextField() const { return activeTextField_; }

    // --- Switches (lock, lock to display, ghost, grayscale, crop) --------------
    bool isLocked() const { return isLocked_; }
    void setLocked(bool locked);
    void toggleLock() { setLocked(!isLocked_); }
    bool lockToDisplay() const { return lockToDisplay_; }
    void setLockToDisplay(bool locked);
    void toggleLockToDisplay() { setLockToDisplay(!lockToDisplay_); }
    bool isGhostMode() const { return isGhostMode_; }
    void setGhostMode(bool ghost);
    bool isGrayscale() const { return isGrayscale_; }
    void toggleGrayscale();
    bool isCropMode() const { return isCropMode_; }
    void endCropMode();
    void flashLockedIndicator();
    void updateLockIndicatorPosition();
    void updateDisplayLockIndicatorPosition();
    void updateCropHandlePositions();

    static bool isGlobalGhostMode();
    static void setGlobalGhostMode(bool ghost);

    // --- Lock badges and workspaces (OverlayWindow+Lock.cpp) ---------------------
    // Applies lock to display: every workspace when unlocked, this one when locked.
    void applyWorkspacePresence();

    // --- Ghost mode extras (OverlayWindow+Ghost.cpp) -----------------------------
    // Lays the rulers over the capture or takes them away.
    void toggleRuler();
    // Builds the ruler view over the content view (the instruments' owner
    // installs it); without one the switch does nothing.
    using RulerFactory = std::function<QWidget*(OverlayWindow& overlay, QWidget* contentView)>;
    static void setRulerFactory(RulerFactory factory);

    // --- Crop mode and crops (OverlayWindow+Crop.cpp, OverlayWindow+EdgeCrop.cpp) --
    void startCropMode();
    // A window origin moved into the visible frame of the capture's display.
    GlobalPoint constrainToSourceDisplay(GlobalPoint proposedOrigin) const;
    // What a drag on an edge bar started from (EdgeTrimGesture).
    struct CropAnchorState {
        GlobalRect initialFrame;
        GlobalPoint startMouseLocation;
        CropGeometry::Insets initialInsets;
        double initialScale = 1;  // pixels of the image shown per point
    };
    void setupCropHandles();
    void removeCropHandles();
    void showCropHandles();
    void hideCropHandles();
    // A drag on an edge bar: where the pointer is now, or where a mouse
    // event saw it (global, Qt's y-down). The event's own place counts when
    // events queue up behind a busy moment, so the trim never loses distance.
    void startCrop(CropEdge edge);
    void startCrop(CropEdge edge, QPointF globalPosition);
    void updateCrop(CropEdge edge);
    void updateCrop(CropEdge edge, QPointF globalPosition);
    // The bar was let go: the last accepted step stands.
    void finishCrop(CropEdge edge);
    void performCropFromHandles();
    // Shows the uncropped base less `insets` (pixels), in a window resized
    // from the drag's start frame on the side of `edge`, with `strokes`.
    void applyEdgeTrim(CropEdge edge, const CropAnchorState& anchor, const CropGeometry::Insets& insets,
                       const QList<Stroke>& strokes);
    // Cuts the capture down to a rectangle of view points (y up); the cut
    // becomes the uncropped base of later edge trims.
    void applyCrop(const QRectF& viewRect);
    const QList<CropHandle*>& cropHandles() const { return cropHandles_; }
    // The uncropped base of edge trims (null before the first) and the trim.
    const QImage& originalImage() const { return originalImage_; }
    CropGeometry::Insets cropInsets() const { return cropInsets_; }

    // --- Feedback (OverlayWindow+Feedback.cpp) -------------------------------------
    void setSavingHighlight(bool on);
    QColor determineHighlightColor();  // chosen once per capture
    void showCopiedFeedback();

    // --- Instruments (loupe, colour picker, rulers, context menu) -------------
    // State kept here for the instruments' owner (see OverlayInstruments).
    QPointer<QWidget> colorPickerHUD;
    QPointer<QWidget> colorPickerHUDWindow;
    QPointer<QTimer> colorPickerTimer;
    QDateTime lastColorSampleTime;
    QImage colorPickerBitmapRep;
    QPointer<QWidget> activeToastWindow;
    QPointer<QObject> colorPickerClickMonitor;
    QPointer<QObject> colorPickerLocalMonitor;
    QPointer<QObject> loupeRightClickMonitor;
    QPointer<QObject> loupeGlobalRightClickMonitor;
    QPointer<QWidget> rulerOverlay;
    QPointer<QWidget> loupeWindow;
    double magnificationLevel = 3.0;
    QPointer<QTimer> loupeTimer;
    bool isColorPickerMode = false;

    bool isRulerActive() const;
    bool isLoupeActive() const;
    void toggleLoupe();
    void setMagnification(double level);
    void toggleColorPicker();
    void pickColor(QPointF viewPoint);
    void updateRulerPixelScale();
    // True while any overlay samples colours (colour picker or loupe).
    static bool isAnySamplingModeActive();
    static void setInstruments(OverlayInstruments* instruments);
    static OverlayInstruments* instruments();
    // A short confirmation with its lower-left corner at `point` (global, y
    // up), fading out over two seconds; it replaces this capture's earlier
    // one (OverlayWindow+FloatingToast.cpp).
    void showFloatingToast(const QString& message, GlobalPoint point);

    // Every overlay that exists, oldest first.
    static QList<OverlayWindow*> allOverlays();
    // The one way a command sets the tool on every capture: the menus, the
    // hotkeys and the context menu all come here. Choosing no tool (move)
    // also ends every crop.
    static void selectToolOnAll(std::optional<ToolType> tool);

    // The application-wide tool state every overlay works with.
    static void setToolState(OverlayToolState* tools);
    static OverlayToolState& toolState();

    // --- Text selection (OverlayWindow+TextSelection.cpp) ----------------------
    // Lays a fresh selection view over the capture (replacing any earlier one)
    // unless the administrator turned text recognition off, which an alert
    // says instead; true when the view was opened.
    bool showTextSelection();
    void hideTextSelection();
    // The selection view's copy: clipboard, audit entry, then the view goes.
    void handleTextSelectionComplete(const QString& text);
    // The selection view laid over the capture, if one is up.
    QWidget* textSelectionView() const;
    // Installed once by the interface layer, which owns the selection view;
    // until then `showTextSelection()` opens nothing.
    static void setTextSelectionViewFactory(TextSelectionViewFactory factory);
    // Text selection and crop belong to one capture at a time: every other
    // capture leaves both.
    static void endCropAndTextSelectionOfOthers(OverlayWindow* keep);
    // False, after telling the user, when the managed configuration forbids
    // text recognition.
    static bool textRecognitionAllowed();

    // --- Content view requirements ---------------------------------------------
    void overlayViewDidReceiveClick(OverlayContentView* view) override;
    void overlayViewDidReceiveDoubleClick(OverlayContentView* view) override;
    void overlayViewMouseDown(OverlayContentView* view, QPointF point, const QMouseEvent& event) override;
    void overlayViewMouseUp(OverlayContentView* view, QPointF point) override;
    void overlayViewMouseDragged(OverlayContentView* view, QPointF point, const QMouseEvent& event) override;
    void overlayViewDidReceiveRightClick(OverlayContentView* view, QPointF point) override;
    void overlayViewDidLayout(OverlayContentView* view) override;

    // The content view's own keys (the loupe and Escape); true when taken.
    bool handleContentViewKey(const QKeyEvent& event);
    // Tells a click from a drag across the content view's events.
    OverlayClickTracker& clickTracker() { return clickTracker_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Set-up and teardown
    void setupWindow();
    void applyWindowShape();
    void updateEdgeCue();
    // The shadow and its margin follow the compositor, which may start or
    // stop while the capture is pinned (OverlayWindow+Shadow.cpp).
    void updateShadow();
    // Heard from the compositor watch; waits for the window's first expose.
    void compositorChanged();
    void updateShadowAfterFirstExpose(QObject* watched, const QEvent* event);
    void applyInputArea();
    void watchCompositor();
    void cleanupWindowResources();
    void windowWillClose();
    void handleWindowDidChangeScreen();
    bool handleToolShortcut(const QKeyEvent& event);

    // Keeping the capture (OverlayWindow+Keeping.cpp). A new window shows
    // the image as it came, which may share a screen grab's memory; once it
    // has painted, a compact copy in memory of its own is made off the GUI
    // thread and takes the image's place, with the same pixels. Before that
    // first paint, the X server shows the grab's pixels from its own copy.
    void keepCompactCopySoon();
    void showGrabAtFirstExpose(QObject* watched, const QEvent* event);
    void noteContentPainted(QObject* watched, const QEvent* event);
    void putBackdropBeforeMap();
    void startCompactCopy();
    void adoptCompactCopy(const QImage& compact, qint64 replacedKey);

    // Display and layers
    void updateDisplayImage();
    void setupContentView();
    std::optional<DesktopScreen> sourceScreen() const;
    double captureScaleFactor() const;
    double currentScreenScaleFactor() const;
    void setupAnnotationLayer();
    // The annotation layer's frame: the capture's place, in view points (y up).
    QRectF annotationFrame() const;
    void restoreAnnotations();

    // Pointer gestures (OverlayWindow+Pointer.cpp)
    std::unique_ptr<PointerGesture> gestureForPress(QPointF viewPoint, GlobalPoint pointer);
    void cancelGesture();

    // Text entry
    void styleActiveTextField(double size, const QColor& color);
    void growActiveTextField();
    // Keeps the open field on its spot of the capture through a zoom, its
    // type and insets at the new zoom; the frames are those before the zoom.
    void zoomActiveTextField(const QRectF& oldFieldFrame, const QRectF& oldLayerFrame);
    void setStrokeHidden(const QUuid& id, bool hidden);
    QRectF textFieldFrame() const;                      // view points, y up
    void setTextFieldFrame(const QRectF& viewFrame);    // view points, y up

    // Lock badges (OverlayWindow+Lock.cpp)
    void showLockedIndicator();
    void hideLockedIndicator();
    void showDisplayLockedIndicator();
    void hideDisplayLockedIndicator();

    void startCrop(CropEdge edge, GlobalPoint pointer);
    void updateCrop(CropEdge edge, GlobalPoint pointer);

    // Smart restore: shows or hides this capture for the application just activated.
    void handleSmartRestoreVisibility(const QString& activeBundleID);

    // Crop mode (OverlayWindow+Crop.cpp)
    void removeCropClickMonitor();

    Desktop& desktop() const { return *environment_.desktop; }

    Environment environment_;
    OverlayWindowDelegate* overlayDelegate_ = nullptr;
    QPointer<QObject> overlayDelegateObject_;  // set when the owner is a QObject
    bool overlayDelegateIsObject_ = false;
    QImage capturedImage_;
    bool compactCopyPending_ = true;  // until the compact copy has been started
    bool firstExposeSeen_ = false;
    bool backdropPending_ = false;    // paintBeforeFirstMap() until the first show
    bool backdropShown_ = false;      // the X server's copy is the window's background
    bool paintingBackdrop_ = false;
    bool shadowUpdatePending_ = false;
    QRegion windowShape_;
    // The window was made see-through (a compositor ran when it was made);
    // only such a window can show a shadow around the capture.
    bool translucent_ = false;
    CaptureShadow shadow_;
    QRectF contentRect_;  // see contentRect(); empty: the whole window
    CaptureMetadata metadata_;
    OverlayContentView* overlayView_ = nullptr;
    std::shared_ptr<AnnotationLayer> annotationLayer_;
    bool keyFilterInstalled_ = false;
    bool hasPerformedCleanup_ = false;
    DisplayID sourceDisplayID_ = 0;
    bool lockToDisplay_ = false;
    // What the left button is doing while it is down (see PointerGesture).
    std::unique_ptr<PointerGesture> gesture_;
    OverlayTextField* activeTextField_ = nullptr;
    // The text stroke an open field edits; it stays in layer and record until
    // the edit commits with text, so a cancelled edit loses nothing.
    std::optional<Stroke> editedStroke_;
    QPointF editFieldStartOrigin_;  // the field's lower-left corner when the edit opened
    bool isGhostMode_ = false;
    bool isGrayscale_ = false;
    bool isCropMode_ = false;
    bool isLocked_ = false;
    OverlayClickTracker clickTracker_;
    QPointer<QScreen> lastScreen_;
    // Crops and feedback
    QMetaObject::Connection cropClickMonitor_;
    QList<CropHandle*> cropHandles_;
    QImage originalImage_;
    CropGeometry::Insets cropInsets_;
    std::optional<QList<Stroke>> originalAnnotations_;
    std::optional<QColor> cachedHighlightColor_;
};
