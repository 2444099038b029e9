// A dialog template's controls as a test expects them, in template order.
#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <span>

#include "common/gui/dialog_template.h"

namespace vqd::test {

struct TemplateRow {
  int id;
  vqd::gui::ControlKind kind;
  const char* text;
  unsigned flags;
};

// The template holds exactly these controls, in this order, with these ids,
// kinds, texts and flags. Call it under ASSERT_NO_FATAL_FAILURE where the
// test goes on to index the controls.
inline void ExpectTemplateRows(const vqd::gui::DialogTemplate& t, std::span<const TemplateRow> rows) {
  ASSERT_EQ(t.controls.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.controls[i].id, rows[i].id);
    EXPECT_EQ(t.controls[i].kind, rows[i].kind);
    EXPECT_EQ(t.controls[i].text, QString::fromUtf8(rows[i].text));
    EXPECT_EQ(t.controls[i].flags, rows[i].flags);
  }
}

}  // namespace vqd::test
