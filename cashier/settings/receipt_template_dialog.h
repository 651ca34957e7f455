#pragma once
// The receipt template window TmubanForm ("打印模板"), opened modally from the
// settings dialog's "打印模板设置". The editor starts from 打印模板.txt (or the
// built-in starting text), "预览" shows it filled with sample values, "保存"
// writes the file in the encoding it was read in and tells the till to
// reload it.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shop::till {

// How a text file of the program folder was encoded, so it is saved back the same way.
enum class TextFileEncoding { Gbk, Utf8Bom, Utf16LeBom, Utf16BeBom };
TextFileEncoding EncodingOfTextBytes(const std::string& bytes);
// UTF-8 text with CRLF line ends to the file's bytes (byte-order mark included).
std::string EncodeTextBytesAs(TextFileEncoding enc, const std::string& utf8);

// The editor's text as the receipt takes it: CR LF after every line, the last included.
QString TemplateTextOfEditor(const QString& plain);

class TmubanForm : public QDialog {
  Q_OBJECT
 public:
  struct Input {
    QString appPath;  // with the trailing separator
    QString CurrentUser;
    QString PrintTitle;
    QString WelcomeText;
  };
  explicit TmubanForm(Input input, QWidget* parent = nullptr);

  // "预览" and "保存".
  void sButton1Click();
  void settingBtnClick();

 Q_SIGNALS:
  // The template file was saved; the till reloads it.
  void templateSaved();

 private:
  void FormCreate();

  Input input_;
  TextFileEncoding encoding_ = TextFileEncoding::Gbk;
  QPlainTextEdit* mubanMemo = nullptr;
  QPlainTextEdit* yulanmemo = nullptr;
  QPlainTextEdit* Memo1 = nullptr;  // hidden: the preview's goods block passes through it
  QPushButton* sButton1 = nullptr;
  QPushButton* settingBtn = nullptr;
  QLabel* noteLbl = nullptr;
};

}  // namespace shop::till
