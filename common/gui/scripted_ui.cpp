/*
 * Answers prompts synchronously, opening no window itself: queued answers are used up front to
 * back while the logs grow, so queues are filled before the prompting code runs.
 */
#include "common/gui/scripted_ui.h"

#include "common/gui/dialog.h"

namespace vqd::gui {

int ScriptedUi::MessageBox(QWidget*, const QString& text, const QString& caption, unsigned flags) {
  int answer = 0;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  } else if (defaultAnswer != 0) {
    answer = defaultAnswer;
  } else {
    answer = (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }
  messages.push_back({text, caption, flags, answer});
  if (onMessage) onMessage(messages.back());
  return answer;
}

std::optional<QString> ScriptedUi::FileDialog(QWidget*, const FileDialogRequest& request) {
  fileDialogs.push_back(request);
  if (fileAnswers.empty()) return std::nullopt;
  const bool chosen = fileAnswers.front().has_value();
  const QString path = chosen ? *fileAnswers.front() : QString();
  fileAnswers.pop_front();
  if (!chosen) return std::nullopt;
  return path;
}

int ScriptedUi::RunModal(Dialog& dialog) {
  // The entry is added before the callback, so an outer dialog precedes those opened inside it;
  // the index survives a reallocation by such nested calls, where a reference would not.
  const size_t index = modals.size();
  modals.push_back({dialog.TemplateId(), dialog.windowTitle(), 0});
  const int result = onModal ? onModal(dialog) : defaultModalResult;
  modals[index].result = result;
  return result;
}

std::vector<QString> ScriptedUi::Texts() const {
  std::vector<QString> out;
  for (const MessageRecord& m : messages) out.push_back(m.text);
  return out;
}

// Empties only the logs; queued answers, callbacks and defaults stay. Must not run inside onModal,
// as RunModal still writes its result by index.
void ScriptedUi::Clear() {
  messages.clear();
  fileDialogs.clear();
  modals.clear();
}

}  // namespace vqd::gui
