/*
 * Turns a receipt's text bytes and optional picture sizes into a list of draw operations in
 * printer units, without drawing anything itself. layout places the logo first, then PrintTextFile
 * walks the file's lines choosing the title, body or dashed font and wrapping lines that are too
 * wide, then each captioned picture follows. Widths come from the callback given at construction
 * and the page size from its metrics. y runs down the page, and room starts a new page at y 0
 * whenever the next item would pass the page's height.
 */
#include "cashier/receipt/receipt_layout.h"

#include "cashier/receipt/receipt_text.h"
#include "common/core/text/textfile.h"

namespace shop::till {
namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

const QString kDrawerMark = QStringLiteral("\x1Bp");
const QString kInitMark = QStringLiteral("\x1B@");
const QString kCutMark = QStringLiteral("\x1Bi");
const QString kBigTitleMark = QStringLiteral("\x1C&");
// Ten hyphens anywhere in a line mark it as a rule, printed in the smaller dashed font.
const QString kDashMark = QString(10, QLatin1Char('-'));

}  // namespace

const platform::PrintFont& ReceiptTitleFont() {
  static const platform::PrintFont f{platform::kReceiptTitleFamily, 13};
  return f;
}
const platform::PrintFont& ReceiptBodyFont() {
  static const platform::PrintFont f{platform::kReceiptBodyFamily, 9};
  return f;
}
const platform::PrintFont& ReceiptDashedFont() {
  static const platform::PrintFont f{platform::kReceiptBodyFamily, 8};
  return f;
}

int ScaledPictureHeight(QSize size) {
  // Pictures are scaled to the fixed picture width with their aspect kept, using integer division:
  // a 400×200 picture at width W gets height 200·W/400. A zero or negative width gives height 0
  // instead of a division by zero.
  if (size.width() <= 0) return 0;
  return size.height() * kReceiptPictureWidth / size.width();
}

QString DescribeDrawOp(const ReceiptDrawOp& op) {
  switch (op.kind) {
    case ReceiptDrawOp::Kind::NewPage:
      return QStringLiteral("page");
    case ReceiptDrawOp::Kind::Picture: {
      // Indexed by the picture's enum value, so this array must follow ReceiptPicture's order.
      static const char* names[] = {"logo", "first", "second"};
      return QStringLiteral("picture %1 %2,%3 %4x%5")
          .arg(QLatin1String(names[static_cast<int>(op.picture)]))
          .arg(op.x)
          .arg(op.y)
          .arg(op.width)
          .arg(op.height);
    }
    case ReceiptDrawOp::Kind::Text:
      break;
  }
  return QStringLiteral("text \"%1 %2\" %3,%4 \"%5\"")
      .arg(op.font.family)
      .arg(op.font.pointSize)
      .arg(op.x)
      .arg(op.y)
      .arg(op.text);
}

int ReceiptLayout::CenterTextX(const QString& s, const platform::PrintFont& font) const {
  // Half the space left beside the text: a title 200 units wide on a 576-unit page starts at 188.
  return (page_.width - width_(s, font)) / 2;
}

void ReceiptLayout::text(int x, int y, const QString& s, const platform::PrintFont& font) {
  // An empty string adds no op; a blank line only moves y on.
  if (s.isEmpty()) return;
  ReceiptDrawOp op;
  op.kind = ReceiptDrawOp::Kind::Text;
  op.x = x;
  op.y = y;
  op.text = s;
  op.font = font;
  ops_.push_back(std::move(op));
}

void ReceiptLayout::room(int* y, int h) {
  // A long receipt goes on to the next page rather than below the paper's end.
  if (*y > 0 && *y + h > page_.height) {
    ReceiptDrawOp op;
    op.kind = ReceiptDrawOp::Kind::NewPage;
    ops_.push_back(op);
    *y = 0;
  }
}

std::vector<QString> ReceiptLayout::wrap(const QString& line, const platform::PrintFont& font) const {
  std::vector<QString> out;
  QString rest = line;
  while (!rest.isEmpty()) {
    if (width_(rest, font) <= page_.width) {
      out.push_back(rest);
      break;
    }
    // The longest prefix that fits (at least one character).
    qsizetype fit = 1;
    while (fit < rest.size() && width_(rest.left(fit + 1), font) <= page_.width) ++fit;
    // Prefer a break after a blank or next to a wide character, as word wrap does.
    qsizetype cut = fit;
    // Scans back from fit for a blank or a wide character; if none is found, cut stays at fit and
    // the word is split. "AB CD" with fit 4 breaks at 3, giving "AB" and "CD".
    for (qsizetype i = fit; i > 0; --i) {
      const QChar before = rest.at(i - 1);
      const QChar after = rest.at(i);
      if (IsBlank(after) || IsBlank(before) || platform::IsWideChar(before.unicode()) ||
          platform::IsWideChar(after.unicode())) {
        cut = i;
        break;
      }
    }
    QString head = rest.left(cut);
    while (!head.isEmpty() && IsBlank(head.back())) head.chop(1);
    out.push_back(head);
    rest = rest.mid(cut);
    while (!rest.isEmpty() && IsBlank(rest.front())) rest.remove(0, 1);
  }
  return out;
}

int ReceiptLayout::PrintTextFile(const std::string& fileBytes, int y) {
  const std::vector<std::string> raw = SplitLines(DecodeTextBytes(fileBytes));
  std::vector<QString> lines;
  lines.reserve(raw.size());
  for (const std::string& l : raw) lines.push_back(QString::fromStdString(l));

  size_t i = 0;
  QString titleLine;
  // A first line holding the drawer or init mark is printer control, not text, and is skipped.
  if (i < lines.size() && (lines[i].contains(kDrawerMark) || lines[i].contains(kInitMark))) ++i;
  if (i < lines.size()) {
    if (lines[i] == kBigTitleMark) {
      // FS "&", FS "!" FF, the title, FS "!" NUL with the rest of its line.
      titleLine = i + 2 < lines.size() ? lines[i + 2] : QString();
      i += 4;
    } else {
      titleLine = lines[i];
      ++i;
    }
  }
  const QString title = TrimControls(titleLine);
  current_ = ReceiptTitleFont();
  if (!title.isEmpty()) text(CenterTextX(title, current_), y - kReceiptTitleLift, title, current_);

  const platform::PrintFont& body = ReceiptBodyFont();
  const platform::PrintFont& dashed = ReceiptDashedFont();
  for (; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // y moves by the step of the previous line's font, so the gap after the title or a dashed rule
    // follows that font. Cut-mark lines still move y but draw nothing.
    y += platform::LineStep(current_, page_.dpi);
    if (line.contains(kCutMark)) continue;
    if (line.contains(kDashMark)) {
      current_ = dashed;
      room(&y, platform::LineStep(dashed, page_.dpi));
      text(0, y, line, dashed);
      continue;
    }
    current_ = body;
    const int step = platform::LineStep(body, page_.dpi);
    if (width_(line, body) <= page_.width) {
      room(&y, step);
      text(0, y, line, body);
      continue;
    }
    // Wrapped: each piece one line step lower; y ends below the last piece.
    const std::vector<QString> pieces = wrap(line, body);
    for (const QString& piece : pieces) {
      room(&y, step);
      text(0, y, piece, body);
      y += step;
    }
  }
  // One more step of the last font leaves y below the final line, ready for the captions.
  return y + platform::LineStep(current_, page_.dpi);
}

void ReceiptLayout::picture(ReceiptPicture which, QSize size, int* y) {
  const int h = ScaledPictureHeight(size);
  // room is asked for the whole scaled height, so a picture is never split across pages.
  room(y, h);
  ReceiptDrawOp op;
  op.kind = ReceiptDrawOp::Kind::Picture;
  op.picture = which;
  op.x = (page_.width - kReceiptPictureWidth) / 2;
  op.y = *y;
  op.width = kReceiptPictureWidth;
  op.height = h;
  ops_.push_back(op);
}

std::vector<ReceiptDrawOp> ReceiptLayout::layout(const std::string& fileBytes,
                                                 const ReceiptPictureSizes& pictures) {
  ops_.clear();
  // The body font's line step, whatever the previous job left behind.
  const int L = platform::LineStep(ReceiptBodyFont(), page_.dpi);
  // d is the scaled logo height, so the text starts below the logo: with L 40 and a logo height of
  // 200, the logo sits at 40 and the text starts at 240.
  int d = 0;
  if (pictures.logo) {
    int top = L;
    picture(ReceiptPicture::Logo, *pictures.logo, &top);
    d = ScaledPictureHeight(*pictures.logo);
  }
  int y = PrintTextFile(fileBytes, L + d);
  const auto captioned = [&](ReceiptPicture which, QSize size, const QString& caption) {
    // Room for both separators, the caption and the picture at once keeps the block on one page;
    // the captions use current_, the font of the file's last line, though y moves by the body step
    // L.
    room(&y, 3 * L + ScaledPictureHeight(size));
    text(0, y, kReceiptSeparator, current_);
    y += L;
    text(0, y, caption, current_);
    y += L;
    text(0, y, kReceiptSeparator, current_);
    y += L;
    picture(which, size, &y);
    y += ScaledPictureHeight(size) + L;
  };
  if (pictures.first) captioned(ReceiptPicture::First, *pictures.first, pictures.firstCaption);
  if (pictures.second) captioned(ReceiptPicture::Second, *pictures.second, pictures.secondCaption);
  // A copy is returned; the next call to layout clears ops_.
  return ops_;
}

}  // namespace shop::till
