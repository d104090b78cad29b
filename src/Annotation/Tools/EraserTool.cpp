#include "Annotation/Tools/EraserTool.h"
