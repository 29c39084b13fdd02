#pragma once

class QLabel;
class QString;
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
/// A caption whose buddy (set in the .ui) is itself a label showing a figure describes that label
/// instead, as describeValue does.
///
/// TFrameBase, TfrmBase and TfrmBaseLogin call it on their first show, so panes and dialogs get it
/// without a call of their own. A window built from the framework's pieces some other way calls it once
/// after setupUi (a second call only labels what is still unlabelled).
namespace Accessibility {

void labelFields(QWidget *root);

/// Makes `value`, a label that shows a figure (a price, a volume, an amount), readable: its accessible name
/// is the text it shows, following every change of it, and its accessible description is `caption`, what
/// the figure is ("卖一价格"). A caption as the name would hide the figure itself from a screen reader.
void describeValue(QLabel *value, const QString &caption);

} // namespace Accessibility
