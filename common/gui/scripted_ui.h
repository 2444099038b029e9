// A UiSeam for tests: records every message box, file dialog and modal
// dialog, and answers them at once from queues, callbacks or defaults.
//
//   ScriptedUi ui;
//   ScopedUi scope(&ui);
//   ui.answers.push_back(IDCANCEL);             // next message box
//   ui.onModal = [](Dialog& d) { ...; return IDOK; };
//   ... drive the dialog ...
//   EXPECT_EQ(ui.messages.at(0).text, "...");
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "common/gui/ui_seam.h"
#include "common/gui/win_types.h"

namespace vqd::gui {

struct MessageRecord {
  QString text;
  QString caption;
  unsigned flags = 0;
  int answer = 0;

  unsigned Icon() const { return flags & MB_ICONMASK; }
  unsigned Buttons() const { return flags & MB_TYPEMASK; }
};

struct ModalRecord {
  int templateId = 0;
  QString caption;
  int result = 0;
};

class ScriptedUi : public UiSeam {
 public:
  // Message boxes: answered from the front of `answers`, else by
  // `defaultAnswer` (IDOK for OK and OK/Cancel boxes, IDYES for Yes/No
  // boxes when it is left at 0).
  std::vector<MessageRecord> messages;
  std::deque<int> answers;
  int defaultAnswer = 0;
  // Called with each message as it is shown (after it is recorded).
  std::function<void(const MessageRecord&)> onMessage;

  // File dialogs: answered from the front of `fileAnswers` (nullopt =
  // cancel), else cancelled.
  std::vector<FileDialogRequest> fileDialogs;
  std::deque<std::optional<QString>> fileAnswers;

  // Modal dialogs: the callback gets the dialog after its initialisation
  // and returns the result (it may fill controls, click buttons, read the
  // dialog's members). Without a callback the result is defaultModalResult.
  std::vector<ModalRecord> modals;
  std::function<int(Dialog&)> onModal;
  int defaultModalResult = IDCANCEL;

  int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override;
  std::optional<QString> FileDialog(QWidget* owner, const FileDialogRequest& request) override;
  int RunModal(Dialog& dialog) override;

  // Texts of the messages shown so far, in order.
  std::vector<QString> Texts() const;
  void Clear();
};

}  // namespace vqd::gui
