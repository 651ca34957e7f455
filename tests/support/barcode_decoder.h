#pragma once
// A real barcode reader (zbar) over a picture: what a scanner would make of
// a printed label lying on a dark counter. Whatever is beyond the picture's
// edge reads as dark, so the white beside the bars must be the label's own:
// bars without their quiet zones do not decode.
#include <QImage>
#include <QString>
#include <QStringList>

namespace shop::test {

// The texts of the Code 128 symbols zbar finds in the picture, in its order.
QStringList DecodeCode128(const QImage& image);

}  // namespace shop::test
