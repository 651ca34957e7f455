/*
 * Implements the Prompter with real Qt dialogs and sends every free helper through
 * CurrentPrompter, which a test can replace with SetPrompter. Each box is parented to the active
 * modal widget or active window, given an object name and Chinese button texts, and widened so its
 * caption is not elided. It then runs modally, and afterwards the window beneath gets the keys
 * back. The file dialogs share their labels, their column fitting and one result path that yields
 * nullopt on cancel or an empty selection. ShowExportedTo builds on ChooseButton to offer opening
 * the written file or its folder.
 */
#include "common/ui/prompter.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "common/ui/scanner_run.h"

namespace shop::ui {

namespace {

// The prompter installed by SetPrompter, not owned here; null makes CurrentPrompter fall back to
// its static QtPrompter.
Prompter* g_current = nullptr;

// Boxes belong to the window the user is looking at, so they stay on top of
// it and block it.
QWidget* BoxParent() {
  // A modal dialog wins over the active window, so a box raised from inside a dialog stacks above
  // that dialog; both may be null, leaving the box unparented.
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

// The boxes by name, so that a test driving the real ones by keys knows them.
const char* BoxName(BoxKind kind) {
  // Info and every input or file kind share the info box's name; runInput names its own dialogs.
  switch (kind) {
    case BoxKind::Warning:
      return "warningBox";
    case BoxKind::Error:
      return "errorBox";
    case BoxKind::Question:
      return "questionBox";
    default:
      return "infoBox";
  }
}

// Every kind except Warning, Error and Question, including the input and file kinds, gets the
// information icon.
QMessageBox::Icon IconOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Warning:
      return QMessageBox::Warning;
    case BoxKind::Error:
      return QMessageBox::Critical;
    case BoxKind::Question:
      return QMessageBox::Question;
    default:
      return QMessageBox::Information;
  }
}

// accept is the caller's label for the accept button; the other labels are fixed, and fitting the
// columns here gives it to all three file dialogs.
void LabelFileDialog(QFileDialog& dlg, const QString& accept) {
  dlg.setLabelText(QFileDialog::Accept, accept);
  dlg.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
  dlg.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
  dlg.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
  FitFileDialogColumns(dlg);
}

std::optional<QString> RunFileDialog(QFileDialog& dlg) {
  // Cancel yields nullopt, as does an accepted dialog with no path; only the first selected path
  // is returned.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return files.front();
}

}  // namespace

void FitFileDialogColumns(QFileDialog& dlg) {
  // Only Qt's own dialog has the list; a system dialog lays itself out.
  auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  // Needs the tree view with at least four header sections; when the dialog is native the child is
  // not found and nothing changes.
  if (!list || !list->header() || list->header()->count() < 4) return;
  QHeaderView* header = list->header();
  const QFontMetrics fm(list->font());
  // Each measured text gets the width of three spaces plus 16 pixels of padding.
  const int pad = 3 * fm.horizontalAdvance(u' ') + 16;
  // The widest texts the model writes in these columns: a size below the
  // next unit, and a date of two-digit month and day in the system's short form.
  const QLocale locale = QLocale::system();
  // 1023*1024+1023 = 1048575 bytes, one byte short of a mebibyte, so it formats as the longest KiB
  // figure; the appended "0" adds one character of margin.
  const QString size = locale.formattedDataSize(1023 * 1024 + 1023) + QStringLiteral("0");
  const QString date = locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
  // The last section stops stretching so that only section 0 takes the spare width; the other
  // sections are only ever grown, never shrunk.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->resizeSection(1, std::max(header->sectionSize(1), fm.horizontalAdvance(size) + pad));
  // The type of a workbook, the longest the programs write, in either language.
  const int type = std::max(fm.horizontalAdvance(QStringLiteral("Excel 2007 电子表格")),
                            fm.horizontalAdvance(QStringLiteral("Excel 2007 spreadsheet")));
  header->resizeSection(2, std::max(header->sectionSize(2), type + pad));
  header->resizeSection(3, std::max(header->sectionSize(3), fm.horizontalAdvance(date) + pad));
  // Grows the dialog to at least 820 by 480 so the widened columns fit; a larger dialog keeps its
  // size.
  dlg.resize(dlg.size().expandedTo(QSize(820, 480)));
}

// Bold application font at 1.2 times its size, plus 140 pixels for the icon and buttons; a caption
// measuring 60 pixels gives 200.
int CaptionMinWidth(const QString& caption) {
  QFont title = QApplication::font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.2);
  return QFontMetrics(title).horizontalAdvance(caption) + 140;
}

void PrepareMessageBox(QMessageBox& box) {
  // A box as narrow as "保存成功" leaves its title bar no room: the caption
  // would show as "…".
  const int width = std::max(kMessageBoxMinWidth, CaptionMinWidth(box.windowTitle()));
  // QMessageBox lays itself out in a grid, and a zero-height spacer spanning a new bottom row sets
  // its least width. For example, a caption measuring 100 gives max(260, 240) = 260. A box without
  // a grid layout is left unchanged.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

namespace {

// When the box closes, the window under it takes the keys again (Esc
// closes a dialog without a click into it first).
void RunBox(QMessageBox& box) {
  // owner is the top-level window of the box's parent, held in a QPointer, so a window deleted
  // while the box runs is not touched afterwards.
  PrepareMessageBox(box);
  QPointer<QWidget> owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
  box.exec();
  // A window that was hidden or deleted meanwhile is not activated.
  if (owner && owner->isVisible()) owner->activateWindow();
}

}  // namespace

void QtPrompter::showMessage(BoxKind kind, const QString& caption, const QString& text) {
  QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, BoxParent());
  box.setObjectName(BoxName(kind));
  // One custom button is both default and escape, so Enter, Escape and the close box all end the
  // box the same way.
  QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  // A box that tells is closed by a scan, which goes on; a failure waits
  // for its 确定, and the scan with it.
  if (kind != BoxKind::Error) SetClosedByScan(&box, text);
  RunBox(box);
}

bool QtPrompter::askYesNo(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, BoxParent());
  box.setObjectName(BoxName(BoxKind::Question));
  // Yes is the default, so Enter confirms; no is the escape button, so Escape and the close box
  // make the result false.
  QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  RunBox(box);
  return box.clickedButton() == yes;
}

int QtPrompter::choose(BoxKind kind, const QString& caption, const QString& text,
                       const QStringList& buttons) {
  QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, BoxParent());
  std::vector<QPushButton*> made;
  // made keeps the buttons in the caller's order, so the clicked one maps back to its index.
  for (const QString& b : buttons) made.push_back(box.addButton(b, QMessageBox::ActionRole));
  if (!made.empty()) {
    box.setDefaultButton(made.front());
    // An empty list leaves default and escape unset.
    box.setEscapeButton(made.back());
  }
  RunBox(box);
  const auto at = std::find(made.begin(), made.end(), box.clickedButton());
  // A clicked button not found in made, such as null, counts as the last; with an empty list that
  // is -1. With three buttons and the second clicked, the result is 1.
  return at == made.end() ? static_cast<int>(made.size()) - 1 : static_cast<int>(at - made.begin());
}

std::optional<QString> QtPrompter::inputText(const QString& caption, const QString& prompt,
                                             const QString& defaultText, bool password) {
  return runInput(caption, prompt, defaultText, password, false);
}

std::optional<QString> QtPrompter::inputCode(const QString& caption, const QString& prompt,
                                             const QString& defaultText) {
  return runInput(caption, prompt, defaultText, false, true);
}

// Shared by inputText and inputCode; code makes the dialog take a scanner's run and gives it its
// own object name so a test can tell the two apart.
std::optional<QString> QtPrompter::runInput(const QString& caption, const QString& prompt,
                                            const QString& defaultText, bool password, bool code) {
  QInputDialog dlg(BoxParent());
  dlg.setObjectName(code ? "codeInputBox" : "inputBox");
  if (code) SetTakesCodes(&dlg);
  dlg.setInputMode(QInputDialog::TextInput);
  dlg.setWindowTitle(caption);
  dlg.setLabelText(prompt);
  dlg.setTextValue(defaultText);
  dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  dlg.setOkButtonText(QStringLiteral("确定"));
  dlg.setCancelButtonText(QStringLiteral("取消"));
  // The dialog is only as wide as its prompt and box, and its layout sets
  // its size: a wider box keeps the caption whole.
  if (auto* box = dlg.findChild<QLineEdit*>()) box->setMinimumWidth(CaptionMinWidth(caption) - 24);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  // An accepted empty entry returns an empty string, not nullopt.
  return dlg.textValue();
}

std::optional<QString> QtPrompter::openFileName(const QString& caption, const QString& folder,
                                                const QString& filter) {
  QFileDialog dlg(BoxParent(), caption, folder, filter);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  // ExistingFile lets the dialog accept only a file that exists.
  dlg.setFileMode(QFileDialog::ExistingFile);
  LabelFileDialog(dlg, QStringLiteral("打开"));
  return RunFileDialog(dlg);
}

std::optional<QString> QtPrompter::saveFileName(const QString& caption, const QString& folder,
                                                const QString& filter, const QString& defaultSuffix) {
  QFileDialog dlg(BoxParent(), caption, folder, filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile allows a new name; the dialog appends defaultSuffix to a typed name that has none, and
  // an empty suffix is not set.
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!defaultSuffix.isEmpty()) dlg.setDefaultSuffix(defaultSuffix);
  LabelFileDialog(dlg, QStringLiteral("保存"));
  return RunFileDialog(dlg);
}

std::optional<QString> QtPrompter::chooseFolder(const QString& caption, const QString& folder) {
  QFileDialog dlg(BoxParent(), caption, folder);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::Directory);
  // Directory mode with ShowDirsOnly lists folders only, and the folder chosen is the path
  // returned.
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  LabelFileDialog(dlg, QStringLiteral("选择"));
  return RunFileDialog(dlg);
}

Prompter& CurrentPrompter() {
  // The QtPrompter is created on the first call and stays alive while an installed prompter hides
  // it.
  static QtPrompter real;
  return g_current ? *g_current : real;
}

Prompter* SetPrompter(Prompter* p) {
  // Nothing is deleted; the old pointer goes back to the caller so a test can restore it.
  Prompter* old = g_current;
  g_current = p;
  return old;
}

void ShowInfoBox(const QString& text) { CurrentPrompter().showMessage(BoxKind::Info, kInfoCaption, text); }
void ShowWarningBox(const QString& text) {
  CurrentPrompter().showMessage(BoxKind::Warning, kWarningCaption, text);
}
void ShowErrorBox(const QString& text) { CurrentPrompter().showMessage(BoxKind::Error, kErrorCaption, text); }
bool AskYesNo(const QString& text) { return CurrentPrompter().askYesNo(kQuestionCaption, text); }
bool AskYesNoWithCaption(const QString& text, const QString& caption) {
  return CurrentPrompter().askYesNo(caption, text);
}

int ChooseButton(BoxKind kind, const QString& text, const QStringList& buttons) {
  // Input and file kinds fall through to the info caption.
  const QString& caption = kind == BoxKind::Warning    ? kWarningCaption
                           : kind == BoxKind::Error    ? kErrorCaption
                           : kind == BoxKind::Question ? kQuestionCaption
                                                       : kInfoCaption;
  return CurrentPrompter().choose(kind, caption, text, buttons);
}

QString ExportedToText(const QString& path) {
  return QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void ShowExportedTo(const QString& path, const OpenPath& open, const QString& openFileCaption,
                    const QString& lead) {
  const QFileInfo file(path);
  QStringList buttons;
  // The order is: the optional open-file button, then open-folder, with close last, so close is
  // what choose returns for Escape or the close box.
  if (!openFileCaption.isEmpty()) buttons << openFileCaption;
  buttons << kOpenFolderCaption << QStringLiteral("关闭");
  const QString text = lead.isEmpty() ? ExportedToText(path) : lead + u'\n' + ExportedToText(path);
  const int chosen = ChooseButton(BoxKind::Info, text, buttons);
  // With an open-file caption the buttons are [file, folder, close]: 0 opens the file, 1 the
  // folder, and 2 returns; a negative index also returns.
  if (chosen < 0 || chosen >= buttons.size() - 1) return;
  // Any button other than the folder one opens the file itself.
  const QString target =
      buttons[chosen] == kOpenFolderCaption ? file.absolutePath() : file.absoluteFilePath();
  if (open) {
    open(target);
  } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target))) {
    ShowWarningBox(CannotOpenText(QUrl::fromLocalFile(target)));
  }
}

std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& defaultText,
                                 bool password) {
  return CurrentPrompter().inputText(caption, prompt, defaultText, password);
}
std::optional<QString> InputCode(const QString& caption, const QString& prompt, const QString& defaultText) {
  return CurrentPrompter().inputCode(caption, prompt, defaultText);
}
std::optional<QString> OpenFileName(const QString& caption, const QString& folder, const QString& filter) {
  return CurrentPrompter().openFileName(caption, folder, filter);
}
std::optional<QString> SaveFileName(const QString& caption, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix) {
  return CurrentPrompter().saveFileName(caption, folder, filter, defaultSuffix);
}
std::optional<QString> ChooseFolder(const QString& caption, const QString& folder) {
  return CurrentPrompter().chooseFolder(caption, folder);
}

QString CannotOpenText(const QUrl& url) {
  // A local file is shown by its local path and anything else by its full URL, each under its own
  // message.
  if (url.isLocalFile())
    return QStringLiteral("无法打开文件，电脑上没有能打开它的程序：\n%1").arg(url.toLocalFile());
  return QStringLiteral("无法打开网页，电脑上没有可用的浏览器：\n%1").arg(url.toString());
}

}  // namespace shop::ui
