#pragma once
// A prompter for tests: installed for its lifetime, records every box and
// answers from queues of scripted answers without ever blocking. With an
// empty queue a question is answered "否" and an input box or file dialog is
// cancelled.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "common/ui/prompter.h"

namespace shop::test {

struct RecordedBox {
  ui::BoxKind kind;
  QString caption;
  QString text;           // the message, the prompt of an input box, the folder of a file dialog
  QString detail;         // input box: the default text; file dialog: the filter
  QString suffix;         // save dialog: the default suffix
  bool password = false;  // input box asked for a password
  QStringList buttons;    // a box with its own buttons (choose)
};

class ScriptedPrompter : public ui::Prompter {
 public:
  ScriptedPrompter();
  ~ScriptedPrompter() override;
  ScriptedPrompter(const ScriptedPrompter&) = delete;
  ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

  // Answers to AskYesNo, in order.
  ScriptedPrompter& answerYes() { return answer(true); }
  ScriptedPrompter& answerNo() { return answer(false); }
  ScriptedPrompter& answer(bool yes);
  // Answers to input boxes; nullopt cancels.
  ScriptedPrompter& answerInput(std::optional<QString> text);
  // Answers to file and folder dialogs; nullopt cancels.
  ScriptedPrompter& answerPath(std::optional<QString> path);
  // Answers to boxes with their own buttons, by the button's text; with none
  // left the last button is chosen (as Escape would).
  ScriptedPrompter& answerButton(const QString& caption);

  // Runs while each box "is up" (after it is recorded), so a test can do
  // what a real box's event loop would let happen meanwhile.
  std::function<void(const RecordedBox&)> whileShown;

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  int count() const { return static_cast<int>(boxes_.size()); }
  int count(ui::BoxKind kind) const;
  // The last box, or an empty record (kind Info) when none was shown.
  RecordedBox last() const;
  QString lastText() const { return last().text; }
  void clear() { boxes_.clear(); }
  // Scripted answers not used up.
  int unusedAnswers() const;

  void showMessage(ui::BoxKind kind, const QString& caption, const QString& text) override;
  bool askYesNo(const QString& caption, const QString& text) override;
  int choose(ui::BoxKind kind, const QString& caption, const QString& text,
             const QStringList& buttons) override;
  std::optional<QString> inputText(const QString& caption, const QString& prompt, const QString& defaultText,
                                   bool password) override;
  std::optional<QString> openFileName(const QString& caption, const QString& folder,
                                      const QString& filter) override;
  std::optional<QString> saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                      const QString& defaultSuffix) override;
  std::optional<QString> chooseFolder(const QString& caption, const QString& folder) override;

 private:
  void record(RecordedBox box);
  std::optional<QString> nextPath();

  ui::Prompter* previous_;
  std::vector<RecordedBox> boxes_;
  std::deque<bool> yesNo_;
  std::deque<std::optional<QString>> inputs_;
  std::deque<std::optional<QString>> paths_;
  std::deque<QString> buttons_;
};

}  // namespace shop::test
