#pragma once

class QWidget;

/// Gives the input fields of a pane or dialog the names a screen reader announces.
///
/// labelFields(root) makes every caption label under `root` the buddy of the input field it names and
/// sets that field's accessible name from the label's text ("代码：" names its code box "代码"). A label
/// names the field beside it in its form, grid or row layout; in a form laid out by coordinates, the
/// nearest field on its right on the same line, else the field just below it. Each field gets one label,
/// the nearest. Labels that already have a buddy (set in the .ui) and fields that already have an
/// accessible name are left as they are. Tab order and focus are not touched, and a label's "&" mnemonic
/// then moves the focus to its field.
///
/// TFrameBase, TfrmBase and TfrmBaseLogin call it on their first show, so panes and dialogs get it
/// without a call of their own. A window built from the framework's pieces some other way calls it once
/// after setupUi (a second call only labels what is still unlabelled).
namespace Accessibility {

void labelFields(QWidget *root);

} // namespace Accessibility
