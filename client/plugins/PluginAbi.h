#pragma once

// The interface between the client and a plug-in library. A plug-in is a shared library built against the
// same Qt as the client that exports the seventeen C functions below under exactly these names. Texts are
// returned through a QString the client owns; pixmaps returned by pointer stay the plug-in's and must live
// until GIUnInit. Indexes are zero-based.

#include <QtGlobal>

class QAbstractButton;
class QListWidget;
class QPixmap;
class QString;
class QWidget;

namespace Option {
class OperatorInfo;
}

extern "C" {

/// A callback the client hands to the plug-in; the argument is ignored.
using GICallback = qint32 (*)(qint32);

/// 1: a plug-in with menu-bar buttons and side entries, the only kind the client sets up.
using GIgetTypeFunc = qint32 (*)();
/// True: the client goes on to set the plug-in up.
using GIInitFunc = bool (*)(QWidget *panelMenu, QWidget *mainWindow, const Option::OperatorInfo *operatorInfo);
using GIUnInitFunc = void (*)();
using GIgetVerFunc = qint32 (*)();
using GIgetCLSDFunc = void (*)(QString *result);
/// GIsetCallBackFunc_about (shows the about box) and GIsetCallBackFunc_showAD (starts the news program).
using GIsetCallBackFunc = void (*)(GICallback callback);
/// GIgetButtonNum (menu-bar buttons) and GIgetButtonNum_R (side entries).
using GIgetButtonNumFunc = qint32 (*)();
/// GIgetBitmap (a button's picture) and GIgetBitmap_R (a side entry's 48 x 48 icon); null for none.
using GIgetBitmapFunc = const QPixmap *(*)(qint32 index);
/// GIgetWidth and GIgetHeight of a menu-bar button, in pixels.
using GIgetSizeFunc = qint32 (*)(qint32 index);
/// GIgetHint (empty: no hint) and GIgetCaption_R.
using GIgetTextFunc = void (*)(QString *result, qint32 index);
using GIOnClickDOFunc = void (*)(qint32 index, QAbstractButton *button);
using GIOnClickDO_RFunc = void (*)(qint32 index, QListWidget *list);
}

/// Put before each exported function of a plug-in.
#define SIMTRADER_PLUGIN_EXPORT extern "C" Q_DECL_EXPORT
