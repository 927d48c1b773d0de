/*
 * Builds the engine profile the print's pages use: MailPageEngine::Ready runs first, then a
 * profile with no name, no HTTP cache, no persistent cookies and no spell check, its settings
 * locked down and given fixed default faces. One scheme handler serves both the page and the part
 * scheme, and an interceptor asks that handler for the part URL of each request a page makes.
 * Serve, Forget and PageHtml pass straight to the handler. The profile, handler and interceptor
 * are children of this object, and the destructor unhooks handler and interceptor from the profile
 * before they go with it.
 */
#include "platform/webpage/MailPageProfile.h"

#include "platform/webpage/MailPageEngine.h"
#include "platform/webpage/MailPageInterceptor.h"
#include "platform/webpage/MailPageSchemeHandler.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace platform::webpage {
namespace {

// Each listed attribute is set off and four are set on; any attribute left out of both lists keeps
// the engine's default.
void LockDown(QWebEngineSettings* settings)
{
    using S = QWebEngineSettings;
    for (const S::WebAttribute off : {S::JavascriptEnabled,
                                      S::JavascriptCanOpenWindows,
                                      S::JavascriptCanAccessClipboard,
                                      S::JavascriptCanPaste,
                                      S::LocalStorageEnabled,
                                      S::LocalContentCanAccessRemoteUrls,
                                      S::LocalContentCanAccessFileUrls,
                                      S::PluginsEnabled,
                                      S::FullScreenSupportEnabled,
                                      S::ScreenCaptureEnabled,
                                      S::WebGLEnabled,
                                      S::Accelerated2dCanvasEnabled,
                                      S::AutoLoadIconsForPage,
                                      S::TouchIconsEnabled,
                                      S::FocusOnNavigationEnabled,
                                      S::AllowRunningInsecureContent,
                                      S::AllowGeolocationOnInsecureOrigins,
                                      S::AllowWindowActivationFromJavaScript,
                                      S::PdfViewerEnabled,
                                      S::NavigateOnDropEnabled,
                                      S::DnsPrefetchEnabled,
                                      S::ErrorPageEnabled,
                                      S::HyperlinkAuditingEnabled,
                                      S::SpatialNavigationEnabled,
                                      S::LinksIncludedInFocusChain,
                                      S::XSSAuditingEnabled})
        settings->setAttribute(off, false);
    // Images load, since the handler serves a mail's pictures, and element backgrounds print;
    // WebRTC is held to public interfaces and media plays only on a user gesture, which a page
    // laid out for print never receives.
    for (const S::WebAttribute on : {S::AutoLoadImages, S::PrintElementBackgrounds,
                                     S::WebRTCPublicInterfacesOnly, S::PlaybackRequiresUserGesture})
        settings->setAttribute(on, true);
}

// The faces a mail gets where it names none, or only a generic family ("sans-serif"): those of
// the mail readers it was written in (Times New Roman, Arial, Courier New), which faces of the
// same widths stand in for. The machine's own defaults (DejaVu, Noto) are wider or taller, so
// lines broke elsewhere than the sender saw them, and they changed with the fonts installed.
void ChooseDefaultFaces(QWebEngineSettings* settings)
{
    using S = QWebEngineSettings;
    // The standard face is the serif one, so text that names no family at all gets the same face
    // as "serif".
    const QString serif = QStringLiteral("Times New Roman");
    settings->setFontFamily(S::StandardFont, serif);
    settings->setFontFamily(S::SerifFont, serif);
    settings->setFontFamily(S::SansSerifFont, QStringLiteral("Arial"));
    settings->setFontFamily(S::FixedFont, QStringLiteral("Courier New"));
}

}  // namespace

MailPageProfile::MailPageProfile(QObject* parent) : QObject(parent)
{
    MailPageEngine::Ready();
    m_profile = new QWebEngineProfile(this);  // no storage name: kept in memory only
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    LockDown(m_profile->settings());
    ChooseDefaultFaces(m_profile->settings());
    // Handler and interceptor are parented to this object, so the lambda's copy of the handler
    // pointer stays valid for as long as the interceptor exists.
    m_handler = new MailPageSchemeHandler(this);
    m_interceptor = new MailPageInterceptor(
        [handler = m_handler](const QUrl& page, const QUrl& url) {
            return handler->PartUrl(page, url);
        },
        this);
    // The engine takes a scheme as bytes. One handler takes both schemes: its requestStarted
    // serves the page scheme and fails a part-scheme request as not found.
    m_profile->installUrlSchemeHandler(MailPageEngine::kPageScheme.toLatin1(), m_handler);
    m_profile->installUrlSchemeHandler(MailPageEngine::kPartScheme.toLatin1(), m_handler);
    // Every request a page makes passes through the interceptor, which maps a part's address, such
    // as "cid:<id>" or a web address, to the page's own URL.
    m_profile->setUrlRequestInterceptor(m_interceptor);
}

MailPageProfile::~MailPageProfile()
{
    // Taken off the profile before this object's children are deleted, so the profile never keeps
    // a handler or interceptor that has already gone.
    m_profile->removeAllUrlSchemeHandlers();
    m_profile->setUrlRequestInterceptor(nullptr);
}

QUrl MailPageProfile::Serve(std::shared_ptr<const MailPageSource> source)
{
    return m_handler->Serve(std::move(source));
}

void MailPageProfile::Forget(const QUrl& url)
{
    m_handler->Forget(url);
}

QString MailPageProfile::PageHtml(const QUrl& page) const
{
    return m_handler->PageHtml(page);
}

}  // namespace platform::webpage
