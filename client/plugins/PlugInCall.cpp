/*
 * Wraps one plug-in shared library so the client can call it through ordinary member functions.
 * load() resolves every export into a member pointer, and the plug-in is usable only when all of
 * them resolve; otherwise the library is unloaded again. Text results come back through a QString
 * the client passes in, and pixmaps through a pointer that is copied at once. The destructor shuts
 * the plug-in down in a fixed order: GIUnInit first, then the buttons made for it, then the
 * library itself.
 */
#include "PlugInCall.h"

#include <QToolButton>

// Only records the path; nothing is loaded until load() is called.
PlugInCall::PlugInCall(const QString &path) : m_library(path) {}

PlugInCall::~PlugInCall()
{
    // Nothing was loaded, or load() already unloaded a half-resolved library, so there is nothing
    // to shut down.
    if (!m_library.isLoaded()) {
        return;
    }
    // m_unInit is non-null only when every export resolved.
    if (m_resolved) {
        m_unInit();
    }
    // The buttons go before the code that may have handled them.
    for (const QPointer<QToolButton> &button : std::as_const(buttons)) {
        // A button its parent already destroyed shows up here as a null QPointer, and deleting
        // null does nothing.
        delete button.data();
    }
    buttons.clear();
    m_library.unload();
}

bool PlugInCall::load()
{
    if (!m_library.load()) {
        return false;
    }
    // Casts the resolved address to the exact pointer type of the member it is given, so one
    // lambda serves all seventeen exports.
    auto resolve = [this](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_library.resolve(name));
        return function != nullptr;
    };
    // The && chain stops at the first missing export, and every member after it stays null.
    m_resolved = resolve(m_getType, "GIgetType") && resolve(m_init, "GIInit") && resolve(m_unInit, "GIUnInit") &&
                 resolve(m_getVer, "GIgetVer") && resolve(m_getCLSD, "GIgetCLSD") &&
                 resolve(m_setAbout, "GIsetCallBackFunc_about") && resolve(m_setShowAd, "GIsetCallBackFunc_showAD") &&
                 resolve(m_getButtonNum, "GIgetButtonNum") && resolve(m_getBitmap, "GIgetBitmap") &&
                 resolve(m_getWidth, "GIgetWidth") && resolve(m_getHeight, "GIgetHeight") &&
                 resolve(m_getHint, "GIgetHint") && resolve(m_onClickDO, "GIOnClickDO") &&
                 resolve(m_getButtonNum_R, "GIgetButtonNum_R") && resolve(m_getBitmap_R, "GIgetBitmap_R") &&
                 resolve(m_getCaption_R, "GIgetCaption_R") && resolve(m_onClickDO_R, "GIOnClickDO_R");
    if (!m_resolved) {
        // Half a plug-in is never called: without GIUnInit it could not be shut down either.
        m_library.unload();
    }
    return m_resolved;
}

bool PlugInCall::init(QWidget *panelMenu, QWidget *mainWindow, const Option::OperatorInfo *operatorInfo) const
{
    return m_init(panelMenu, mainWindow, operatorInfo);
}

QString PlugInCall::clsd() const
{
    QString result;
    // The plug-in fills a string that the client owns.
    m_getCLSD(&result);
    return result;
}

void PlugInCall::setCallbacks(GICallback about, GICallback showAd) const
{
    m_setAbout(about);
    m_setShowAd(showAd);
}

QPixmap PlugInCall::bitmap(qint32 index) const
{
    const QPixmap *pixmap = m_getBitmap(index);
    // The plug-in's pixmap is copied, so the client keeps no pointer into the library; a null
    // pointer gives an empty pixmap.
    return pixmap ? *pixmap : QPixmap();
}

QString PlugInCall::hint(qint32 index) const
{
    QString result;
    m_getHint(&result, index);
    return result;
}

QPixmap PlugInCall::sideBitmap(qint32 index) const
{
    const QPixmap *pixmap = m_getBitmap_R(index);
    return pixmap ? *pixmap : QPixmap();
}

QString PlugInCall::sideCaption(qint32 index) const
{
    QString result;
    m_getCaption_R(&result, index);
    return result;
}
