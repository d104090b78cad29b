# Precompiled headers: most of a small source file's compile time goes into
# parsing the Qt headers it includes, the same ones in nearly every file.
# Each library precompiles the Qt headers its module set offers once, and all
# test programs share one precompiled gtest-and-Qt header, which roughly
# takes a quarter off a cold build on a small machine. Only system headers go in, never
# our own, so a source that forgets an include of ours still fails to build.
option(PELLOQUIN_PRECOMPILED_HEADERS "Precompile the Qt and GoogleTest headers" ON)

set(PELLOQUIN_PCH_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QPointF> <QRect> <QRectF> <QSet>
  <QSizeF> <QString> <QStringList> <QTimer> <QUrl>
  <algorithm> <functional> <memory> <optional> <vector>)
set(PELLOQUIN_PCH_GUI <QColor> <QGuiApplication> <QIcon> <QImage> <QPainter> <QPainterPath> <QWindow>)
set(PELLOQUIN_PCH_WIDGETS <QAction> <QApplication> <QLabel> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)

# Precompiles, for `target`, the headers of the Qt modules it compiles against.
function(pelloquin_precompile target)
  if(NOT PELLOQUIN_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${PELLOQUIN_PCH_CORE})
  foreach(extra IN LISTS ARGN)
    list(APPEND headers ${PELLOQUIN_PCH_${extra}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The headers the tests use beside those, GoogleTest first, for `target`,
# which compiles against every Qt module.
set(PELLOQUIN_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h> ${PELLOQUIN_PCH_CORE} ${PELLOQUIN_PCH_GUI} ${PELLOQUIN_PCH_WIDGETS}
  <QProcess> <QRegularExpression> <QScreen> <QTemporaryDir> <QThread>)
function(pelloquin_precompile_tests target)
  if(PELLOQUIN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${PELLOQUIN_PCH_TESTS})
  endif()
endfunction()
