/*
 * Installs itself as the global prompter for its lifetime and puts the earlier one back
 * afterwards. Every box is first appended to boxes_ by record() and then answered by popping the
 * front of the queue for its kind. The three file and folder dialogs share one path queue, so
 * paths are handed out in call order whichever of those dialogs asks.
 */
#include "tests/support/scripted_prompter.h"

namespace shop::test {

// The prompter returned by SetPrompter is kept so the destructor can reinstall it. Several of
// these stack correctly only when they are destroyed in reverse order.
ScriptedPrompter::ScriptedPrompter() : previous_(ui::SetPrompter(this)) {}

ScriptedPrompter::~ScriptedPrompter() { ui::SetPrompter(previous_); }

ScriptedPrompter& ScriptedPrompter::answer(bool yes) {
  yesNo_.push_back(yes);
  return *this;
}

ScriptedPrompter& ScriptedPrompter::answerInput(std::optional<QString> text) {
  inputs_.push_back(std::move(text));
  return *this;
}

ScriptedPrompter& ScriptedPrompter::answerPath(std::optional<QString> path) {
  paths_.push_back(std::move(path));
  return *this;
}

ScriptedPrompter& ScriptedPrompter::answerButton(const QString& caption) {
  buttons_.push_back(caption);
  return *this;
}

// Each match adds the bool as 0 or 1.
int ScriptedPrompter::count(ui::BoxKind kind) const {
  int n = 0;
  for (const auto& b : boxes_) n += b.kind == kind;
  return n;
}

RecordedBox ScriptedPrompter::last() const {
  return boxes_.empty() ? RecordedBox{ui::BoxKind::Info, {}, {}, {}, {}, false, {}} : boxes_.back();
}

// Sums all four answer queues, so a test can check that every scripted answer was used. Recorded
// boxes are not counted.
int ScriptedPrompter::unusedAnswers() const {
  return static_cast<int>(yesNo_.size() + inputs_.size() + paths_.size() + buttons_.size());
}

// The box is stored before the hook runs, so whileShown already finds it in boxes() and last().
void ScriptedPrompter::record(RecordedBox box) {
  boxes_.push_back(std::move(box));
  if (whileShown) {
    // Copy first: the hook may show boxes of its own.
    const RecordedBox shown = boxes_.back();
    whileShown(shown);
  }
}

void ScriptedPrompter::showMessage(ui::BoxKind kind, const QString& caption, const QString& text) {
  record({kind, caption, text, {}, {}, false, {}});
}

bool ScriptedPrompter::askYesNo(const QString& caption, const QString& text) {
  record({ui::BoxKind::Question, caption, text, {}, {}, false, {}});
  if (yesNo_.empty()) return false;
  const bool yes = yesNo_.front();
  yesNo_.pop_front();
  return yes;
}

int ScriptedPrompter::choose(ui::BoxKind kind, const QString& caption, const QString& text,
                             const QStringList& buttons) {
  record({kind, caption, text, {}, {}, false, buttons});
  // With no scripted button the last index is returned: three buttons give 2, and an empty list
  // gives -1.
  if (buttons_.empty()) return static_cast<int>(buttons.size()) - 1;
  const QString wanted = buttons_.front();
  buttons_.pop_front();
  // A scripted caption that is not among this box's buttons gives -1 from indexOf, and it is still
  // used up.
  return static_cast<int>(buttons.indexOf(wanted));
}

std::optional<QString> ScriptedPrompter::inputText(const QString& caption, const QString& prompt,
                                                   const QString& defaultText, bool password) {
  // The default text goes into detail and the password flag is kept, so a test can check both.
  record({ui::BoxKind::Input, caption, prompt, defaultText, {}, password, {}});
  if (inputs_.empty()) return std::nullopt;
  auto a = inputs_.front();
  inputs_.pop_front();
  return a;
}

std::optional<QString> ScriptedPrompter::nextPath() {
  if (paths_.empty()) return std::nullopt;
  auto a = paths_.front();
  paths_.pop_front();
  return a;
}

std::optional<QString> ScriptedPrompter::openFileName(const QString& caption, const QString& folder,
                                                      const QString& filter) {
  // The folder is stored as text and the filter as detail. The save dialog below also keeps its
  // default suffix.
  record({ui::BoxKind::OpenFile, caption, folder, filter, {}, false, {}});
  return nextPath();
}

std::optional<QString> ScriptedPrompter::saveFileName(const QString& caption, const QString& folder,
                                                      const QString& filter, const QString& defaultSuffix) {
  record({ui::BoxKind::SaveFile, caption, folder, filter, defaultSuffix, false, {}});
  return nextPath();
}

std::optional<QString> ScriptedPrompter::chooseFolder(const QString& caption, const QString& folder) {
  record({ui::BoxKind::Folder, caption, folder, {}, {}, false, {}});
  return nextPath();
}

}  // namespace shop::test
