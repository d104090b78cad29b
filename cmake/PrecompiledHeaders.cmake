# Every file of the program parses the same Qt and standard headers, and
# parsing them is most of what the sanitized build's compiler does: each layer
# compiles them once into a header its files reuse. Only the libraries'
# headers go in, never ours (an edit would rebuild a whole layer) nor X11's
# (its macros), and each layer only those its Qt modules allow: the model
# still cannot reach a widget. A file still includes what it uses; a build
# with -DPELLOQUIN_PRECOMPILED_HEADERS=OFF shows one that does not.
include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")
set(PELLOQUIN_PCH_CORE
  <QString> <QStringList> <QList> <QHash> <QByteArray> <QObject> <QPointer> <QTimer>
  <QFile> <QFileInfo> <QDir> <QDateTime> <QUrl> <QRegularExpression>
  <QJsonObject> <QJsonDocument> <QJsonArray>
  <algorithm> <chrono> <cmath> <functional> <memory> <optional> <vector>)
set(PELLOQUIN_PCH_GUI ${PELLOQUIN_PCH_CORE}
  <QGuiApplication> <QWindow> <QScreen> <QImage> <QPixmap> <QIcon> <QColor> <QFont>
  <QPainter> <QPainterPath> <QPointF> <QRectF>)
set(PELLOQUIN_PCH_WIDGETS ${PELLOQUIN_PCH_GUI}
  <QApplication> <QWidget> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout>
  <QMenu> <QAction> <QMouseEvent> <QKeyEvent>)

set(PELLOQUIN_PCH_LAYER_base CORE)
set(PELLOQUIN_PCH_LAYER_platform GUI)
set(PELLOQUIN_PCH_LAYER_model GUI)
set(PELLOQUIN_PCH_LAYER_hotkeys GUI)
set(PELLOQUIN_PCH_LAYER_capture WIDGETS)
set(PELLOQUIN_PCH_LAYER_overlay WIDGETS)
set(PELLOQUIN_PCH_LAYER_ui WIDGETS)
set(PELLOQUIN_PCH_LAYER_app WIDGETS)

# Without it clang stamps a precompiled header with its inputs' times, and a
# copy from the compiler cache is refused as out of date.
function(pelloquin_pch_without_timestamp target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endfunction()

if(PELLOQUIN_PRECOMPILED_HEADERS)
  foreach(layer IN LISTS PELLOQUIN_LAYERS)
    target_precompile_headers(pelloquin_${layer} PRIVATE ${PELLOQUIN_PCH_${PELLOQUIN_PCH_LAYER_${layer}}})
    pelloquin_pch_without_timestamp(pelloquin_${layer})
    # A file that raises its optimisation with `#pragma GCC optimize` before
    # its includes wants the headers' inline functions raised too; parsed
    # ahead of the pragma, they would not be, and its hot loop could lose them.
    # (cmake/UnityBuild.cmake keeps such a file out of the batches as well.)
    get_target_property(sources pelloquin_${layer} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$" AND EXISTS "${source}")
        file(STRINGS "${source}" raised REGEX "^#pragma GCC optimize")
        if(raised)
          set_source_files_properties("${source}" DIRECTORY "${PROJECT_SOURCE_DIR}/src"
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endforeach()
  endforeach()
endif()
