#pragma once
// The message boxes, input boxes and file dialogs of both programs. Every one
// goes through the current Prompter, so tests replace it, script the answers
// and read back what the user would have seen.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QFileDialog;
class QMessageBox;

namespace shop::ui {

enum class BoxKind { Info, Warning, Error, Question, Input, OpenFile, SaveFile, Folder };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Info, Warning or Error: one OK button ("确定").
  virtual void showMessage(BoxKind kind, const QString& caption, const QString& text) = 0;
  // Question icon, "是" and "否"; true only when "是" was chosen.
  virtual bool askYesNo(const QString& caption, const QString& text) = 0;
  // A message with its own buttons, in order: the first is the default, the
  // last answers Escape and the close box. The index of the one chosen.
  virtual int choose(BoxKind kind, const QString& caption, const QString& text,
                     const QStringList& buttons) = 0;
  // nullopt when the user cancelled.
  virtual std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                           const QString& defaultText, bool password) = 0;
  // An input box for a code (a payment code, a barcode): a scanner's run
  // is typed into it. The same box as inputText otherwise.
  virtual std::optional<QString> inputCode(const QString& caption, const QString& prompt,
                                           const QString& defaultText) {
    return inputText(caption, prompt, defaultText, false);
  }
  // filter in Qt's form: "备份文件 (*.sBAK);;数据库文件 (dat.db)".
  virtual std::optional<QString> openFileName(const QString& caption, const QString& folder,
                                              const QString& filter) = 0;
  virtual std::optional<QString> saveFileName(const QString& caption, const QString& folder,
                                              const QString& filter, const QString& defaultSuffix) = 0;
  virtual std::optional<QString> chooseFolder(const QString& caption, const QString& folder) = 0;
};

// The real boxes: QMessageBox, QInputDialog and QFileDialog, owned by the
// active window, with Chinese button texts.
class QtPrompter : public Prompter {
 public:
  void showMessage(BoxKind kind, const QString& caption, const QString& text) override;
  bool askYesNo(const QString& caption, const QString& text) override;
  int choose(BoxKind kind, const QString& caption, const QString& text, const QStringList& buttons) override;
  std::optional<QString> inputText(const QString& caption, const QString& prompt, const QString& defaultText,
                                   bool password) override;
  std::optional<QString> inputCode(const QString& caption, const QString& prompt,
                                   const QString& defaultText) override;
  std::optional<QString> openFileName(const QString& caption, const QString& folder,
                                      const QString& filter) override;
  std::optional<QString> saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                      const QString& defaultSuffix) override;
  std::optional<QString> chooseFolder(const QString& caption, const QString& folder) override;

 private:
  std::optional<QString> runInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                  bool password, bool code);
};

// The real boxes are at least this wide, so the title bar keeps its caption.
inline constexpr int kMessageBoxMinWidth = 260;
// Sets a box up the way the QtPrompter shows it.
void PrepareMessageBox(QMessageBox& box);
// Qt's own file dialog with its size and date columns wide enough for their
// texts ("2026/12/28 23:58", "1023.99 KiB") and the name taking the rest.
void FitFileDialogColumns(QFileDialog& dlg);
// The least width of a box whose title bar shows caption whole: the text in
// a title bar's (bold, larger) font, the window's icon and its three buttons.
int CaptionMinWidth(const QString& caption);

// The prompter in use; the QtPrompter unless one was set.
Prompter& CurrentPrompter();
// Makes p current (nullptr restores the QtPrompter); returns the one it
// replaced (nullptr when that was the QtPrompter). The caller keeps ownership.
Prompter* SetPrompter(Prompter* p);

// Captions of the four boxes.
inline const QString kInfoCaption = QStringLiteral("提示");
inline const QString kWarningCaption = QStringLiteral("警告");
inline const QString kErrorCaption = QStringLiteral("错误");
inline const QString kQuestionCaption = QStringLiteral("询问");

void ShowInfoBox(const QString& text);
void ShowWarningBox(const QString& text);
void ShowErrorBox(const QString& text);
// true on "是"; false on "否", the close box or Escape.
bool AskYesNo(const QString& text);
bool AskYesNoWithCaption(const QString& text, const QString& caption);
// The message under the caption of its kind, with its own buttons (as
// Prompter::choose); the index of the one chosen.
int ChooseButton(BoxKind kind, const QString& text, const QStringList& buttons);

// What opens a file or a folder with the desktop's program (the back office
// passes platform::OpenUrl); it says itself when nothing opened.
using OpenPath = std::function<void(const QString& path)>;
// "已导出到 <path>" once a file is written (after lead, when given, on a line
// of its own), with "打开文件夹" (the folder the file is in) and, when
// openFileCaption is given, a button that opens the file itself. Without
// open the desktop's program is asked directly.
void ShowExportedTo(const QString& path, const OpenPath& open = {}, const QString& openFileCaption = {},
                    const QString& lead = {});
QString ExportedToText(const QString& path);
inline const QString kOpenFolderCaption = QStringLiteral("打开文件夹");

std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                 const QString& defaultText = {}, bool password = false);
std::optional<QString> InputCode(const QString& caption, const QString& prompt,
                                 const QString& defaultText = {});
std::optional<QString> OpenFileName(const QString& caption, const QString& folder, const QString& filter);
std::optional<QString> SaveFileName(const QString& caption, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix = {});
std::optional<QString> ChooseFolder(const QString& caption, const QString& folder = {});

// The warning when nothing on the computer could open a web page or a file.
QString CannotOpenText(const QUrl& url);

}  // namespace shop::ui

namespace shop {
using ui::AskYesNo;
using ui::AskYesNoWithCaption;
using ui::ShowErrorBox;
using ui::ShowInfoBox;
using ui::ShowWarningBox;
}  // namespace shop
