#pragma once

#include <QFont>

// The font of every drawn instrument and overlay: DejaVu Sans, with Noto
// Sans CJK for the Chinese, Japanese and Korean texts (both are fonts the
// package depends on), at a size in pixels so a picture's text scales
// with the picture, not with the screen's density.
QFont InstrumentFont(qreal pixelSize, bool bold = false);
