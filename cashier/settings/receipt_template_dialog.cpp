/*
 * Edits the receipt template file in the program folder. FormCreate loads the file (or the
 * built-in template when there is none) and remembers its encoding from the byte-order mark.
 * Preview fills a read-only pane from the editor text through BuildReceiptPreview. Save normalises
 * the editor text to CRLF lines and writes it back in the encoding it was read in, then emits
 * templateSaved.
 */
#include "cashier/settings/receipt_template_dialog.h"

#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/receipt/receipt_text.h"
#include "common/core/clock.h"
#include "common/core/logging.h"
#include "common/core/text/textfile.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {

// Each QChar is one UTF-16 unit, so characters outside the basic plane come out as their surrogate
// pair. For example, "A" gives FE FF 00 41 big-endian and FF FE 41 00 little-endian.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
  const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  for (QChar c : s) {
    const char16_t u = c.unicode();
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

std::string WithCrLf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A \r goes only before a \n that lacks one, so "a\nb\r\n" becomes "a\r\nb\r\n" and text that
    // is already CRLF stays unchanged.
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return out;
}

}  // namespace

TextFileEncoding EncodingOfTextBytes(const std::string& bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return TextFileEncoding::Utf8Bom;
  if (bytes.rfind("\xFF\xFE", 0) == 0) return TextFileEncoding::Utf16LeBom;
  if (bytes.rfind("\xFE\xFF", 0) == 0) return TextFileEncoding::Utf16BeBom;
  // Bytes with none of the three marks, empty bytes included, count as Gbk.
  return TextFileEncoding::Gbk;
}

std::string EncodeTextBytesAs(TextFileEncoding enc, const std::string& utf8) {
  switch (enc) {
    case TextFileEncoding::Utf8Bom:
      return "\xEF\xBB\xBF" + WithCrLf(utf8);
    case TextFileEncoding::Utf16LeBom:
      return Utf16Bytes(WithCrLf(utf8), false);
    case TextFileEncoding::Utf16BeBom:
      return Utf16Bytes(WithCrLf(utf8), true);
    case TextFileEncoding::Gbk:
      break;
  }
  // The Gbk case adds no CRLF conversion here, because its callers pass text from
  // TemplateTextOfEditor, which already ends each line with CRLF.
  return EncodeTextBytes(utf8);
}

QString TemplateTextOfEditor(const QString& plain) {
  QStringList lines = plain.split(QLatin1Char('\n'));
  // The split leaves one empty last item when the text ends with a newline; it is dropped so no
  // extra blank line is saved. "a\nb\n" becomes "a\r\nb\r\n", and an empty editor gives "".
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  QString out;
  for (QString& l : lines) {
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    out += l + QStringLiteral("\r\n");
  }
  return out;
}

TmubanForm::TmubanForm(Input input, QWidget* parent) : QDialog(parent), input_(std::move(input)) {
  setObjectName(QStringLiteral("TmubanForm"));
  setWindowTitle(QStringLiteral("打印模板"));
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mubanMemo = new QPlainTextEdit(this);
  mubanMemo->setObjectName(QStringLiteral("mubanMemo"));
  yulanmemo = new QPlainTextEdit(this);
  yulanmemo->setObjectName(QStringLiteral("yulanmemo"));
  yulanmemo->setReadOnly(true);
  for (QPlainTextEdit* e : {mubanMemo, yulanmemo}) {
    e->setFont(mono);
    // No wrapping and a fixed-width font keep the template's columns lined up as typed.
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setMinimumSize(330, 420);
  }
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->hide();
  sButton1 = new QPushButton(QStringLiteral("预览"), this);
  sButton1->setObjectName(QStringLiteral("sButton1"));
  settingBtn = new QPushButton(QStringLiteral("保存"), this);
  settingBtn->setObjectName(QStringLiteral("settingBtn"));
  noteLbl = new QLabel(
      QStringLiteral(
          "说明:不需要打印的项目可以删除，[]外的文字是固定打印文字，可以根据需要更改为其他文字或其他语言。"),
      this);
  noteLbl->setWordWrap(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("模板:"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("效果预览:"), this), 0, 1);
  grid->addWidget(mubanMemo, 1, 0);
  grid->addWidget(yulanmemo, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(sButton1);
  buttons->addWidget(settingBtn);
  auto* root = new QVBoxLayout(this);
  root->addLayout(grid);
  root->addWidget(noteLbl);
  root->addLayout(buttons);

  ui::ConnectGuarded(sButton1, &QPushButton::clicked, this, [this] { sButton1Click(); });
  ui::ConnectGuarded(settingBtn, &QPushButton::clicked, this, [this] { settingBtnClick(); });
  // The file is loaded only after the editors exist.
  FormCreate();
}

void TmubanForm::FormCreate() {
  std::string bytes;
  const std::string path = (input_.appPath + QString::fromUtf8(kReceiptTemplateFileName)).toStdString();
  if (ReadFileBytes(path, &bytes)) {
    // The encoding is remembered so that Save writes the same kind of file. When the file cannot
    // be read, encoding_ is left as it was.
    encoding_ = EncodingOfTextBytes(bytes);
    // \r is removed so the editor holds plain \n lines.
    mubanMemo->setPlainText(QString::fromStdString(DecodeTextBytes(bytes)).remove(QLatin1Char('\r')));
  } else {
    mubanMemo->setPlainText(EditorReceiptTemplate().remove(QLatin1Char('\r')));
  }
}

void TmubanForm::sButton1Click() {
  ReceiptPreviewInput in;
  in.CurrentUser = input_.CurrentUser;
  in.now = CurrentClock().nowLocal();
  in.PrintTitle = input_.PrintTitle;
  in.WelcomeText = input_.WelcomeText;
  // The extra text is read afresh, its lines joined with nothing between them.
  std::string extra;
  if (ReadTextFile((input_.appPath + QString::fromUtf8(kReceiptExtraFileName)).toStdString(), &extra)) {
    for (const std::string& l : SplitLines(extra)) in.extraText += QString::fromStdString(l);
  }
  // The preview comes from the editor's current text, not from the saved file.
  const QString text = BuildReceiptPreview(TemplateTextOfEditor(mubanMemo->toPlainText()), in);
  yulanmemo->setPlainText(QString(text).remove(QLatin1Char('\r')));
}

void TmubanForm::settingBtnClick() {
  const QString path = input_.appPath + QString::fromUtf8(kReceiptTemplateFileName);
  const std::string bytes =
      EncodeTextBytesAs(encoding_, TemplateTextOfEditor(mubanMemo->toPlainText()).toStdString());
  // On failure the message is logged, an error box is shown, and templateSaved is not emitted.
  if (!SaveFileAtomically(path.toStdString(), bytes)) {
    qCWarning(lcSettings) << "receipt template not saved:" << path;
    ShowErrorBox(QStringLiteral("打印模板保存失败，请检查程序文件夹是否可写。"));
    return;
  }
  // Emitted only after the file is saved.
  Q_EMIT templateSaved();
  ShowInfoBox(QStringLiteral("打印模板已保存。"));
}

}  // namespace shop::till
