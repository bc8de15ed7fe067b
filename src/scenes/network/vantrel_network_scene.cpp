/*
 * Shows the account panel as an overlay with one frame and three pages: log-in, registration and
 * the signed-in user's home. When it is created, the session and the stored account decide the
 * first page; an offline session is logged in again before the home page appears. Both forms take
 * the same path: the fields are read, checked by account_rules and sent, and the final answer
 * chooses what follows. The input fields lie directly on the panel and not in the page groups, so
 * each change of page must clear or remake them.
 */
#include "scenes/network/vantrel_network_scene.h"

#include "network/form.h"
#include "platform/touch.h"
#include "scenes/network/my_playbooks.h"
#include "scenes/panel_look.h"
#include "shell/language.h"

using namespace platform;
using account_rules::Field;
using account_rules::Form;

namespace {

const QString kOk = QStringLiteral("Ok");
constexpr double kCentreX = 512;
constexpr double kCentreY = 384;
constexpr double kLeft = kCentreX - VantrelNetworkScene::kPanelWidth / 2;
constexpr double kTop = kCentreY - VantrelNetworkScene::kPanelHeight / 2;
constexpr double kRight = kCentreX + VantrelNetworkScene::kPanelWidth / 2;
constexpr double kBottom = kCentreY + VantrelNetworkScene::kPanelHeight / 2;
// The two columns of the log-in and registration pages.
constexpr double kTextX = kLeft + 36;
constexpr double kTextWidth = 340;
// The form column covers x 572 to 872, and controls centred in it stand at 572 + 150 = 722.
constexpr double kFormX = kCentreX + 60;
constexpr double kFieldWidth = 300;
constexpr double kFieldHeight = 40;

}  // namespace

// The set does not own its members. One that is deleted elsewhere turns into a null pointer, which
// the other methods skip.
void FieldSet::add(DisplayObject* member) {
    m_members.emplace_back(member);
}

void FieldSet::remove() {
    for (const QPointer<DisplayObject>& member : m_members)
        if (member) member->removeSelf();
    m_members.clear();
}

void FieldSet::dim(bool dimmed) {
    for (const QPointer<DisplayObject>& member : m_members)
        if (member) member->setAlpha(dimmed ? 0.3 : 1);
}

// Counts living objects and not entries: a set whose members were all deleted elsewhere is empty,
// although its list still has their null pointers.
bool FieldSet::isEmpty() const {
    for (const QPointer<DisplayObject>& member : m_members)
        if (member) return false;
    return true;
}

// The timeline and the stage are taken from the context here, so that the destructor reaches them
// without going through m_context.
VantrelNetworkScene::VantrelNetworkScene(SceneContext& context)
    : Scene(QStringLiteral("vantrel_network")),
      m_context(context),
      m_timeline(context.timeline),
      m_stage(context.stage) {}

// The scene can go while timers or the wait of close() are pending. The frame listener captures a
// plain this, so it must be removed here; the two timers hold a QPointer and are cancelled so that
// they do not run for nothing.
VantrelNetworkScene::~VantrelNetworkScene() {
    for (const auto& timer : {m_loginFieldsTimer, m_offlineTimer})
        if (timer) m_timeline.cancel(*timer);
    if (m_closeWait) m_timeline.removeFrameListener(*m_closeWait);
    m_myPlaybooks.reset();
    if (m_stage.keyboardFocus() != nullptr) m_stage.setKeyboardFocus(nullptr);
}

void VantrelNetworkScene::create(const SceneEvent& event) {
    buildFrame();
    open(event.params.value("showSignup", false) == true);
}

void VantrelNetworkScene::buildFrame() {
    m_underlay = display::newRect(view(), kCentreX, kCentreY, 1024, 768);
    m_underlay->setFillColor(rgba(0, 0, 0));
    m_underlay->setAlpha(0);
    // The underlay starts at alpha 0 until show() fades it in, and must still catch the touches
    // beside the panel, which close it.
    m_underlay->setHitTestable(true);
    m_underlay->setObjectName(QStringLiteral("networkUnderlay"));
    m_underlay->addTouchListener([this](TouchEvent& event) {
        if (event.phase == TouchPhase::ended) close();
        return true;
    });
    addObject(QStringLiteral("underlay"), m_underlay);
    m_panel = display::newGroup(view());
    addObject(QStringLiteral("panel"), m_panel);
    panel_look::newPanel(m_panel, kCentreX, kCentreY, kPanelWidth, kPanelHeight);
    m_title = display::newText(m_panel, {.text = QStringLiteral("Vantrel® Network"),
                                         .x = kCentreX,
                                         .y = kTop + 32,
                                         .fontSize = 26,
                                         .bold = true});
    m_title->setFillColor(platform::paletteColor("orange"));
    Shape* closeB = display::newCircle(m_panel, kRight - 28, kTop + 28, 16);
    closeB->setFillColor(rgba(0.35, 0.35, 0.35));
    closeB->setObjectName(QStringLiteral("closeB"));
    display::newText(m_panel, {.text = QStringLiteral("✕"),
                               .x = kRight - 28,
                               .y = kTop + 28,
                               .fontSize = 18,
                               .bold = true});
    closeB->addTouchListener([this](TouchEvent& event) {
        if (event.phase == TouchPhase::ended) close();
        return true;
    });
    m_messageBox = new MessageBox(
        m_context.stage,
        {.hasActivityIndicator = true, .hasProgressIndicator = true, .parent = m_panel});
    m_messageBox->setObjectName(QStringLiteral("networkMessageBox"));
}

// Fills an invalid session from the stored account. Name and password are taken only when both are
// there, as one without the other cannot log in; the e-mail is taken on its own. If the session is
// still not valid, a form is shown. A valid one leads to the home page, at once when online and
// through a new log-in when offline.
void VantrelNetworkScene::open(bool showSignup) {
    VantrelNetwork& network = m_context.storage.network;
    NetworkSession& session = network.networkSession;
    if (!network.hasValidSession()) {
        if (const auto account = m_context.storage.settings.storedAccount()) {
            const QString password = m_context.storage.settings.loadPassword().value_or(QString());
            if (!account->username.isEmpty() && !password.isEmpty()) {
                session.username = account->username;
                session.password = password;
            }
            if (!account->email.isEmpty()) session.email = account->email;
        }
    }
    if (!network.hasValidSession()) {
        buildLoginPage(showSignup);
        return;
    }
    if (!session.offline) {
        buildHome();
        return;
    }
    showMessage(true, Language().message("vantrelNetwork", "login"));
    // Set before the call, so that answer() finds it whenever the reply comes. It tells this
    // log-in from one typed into the form, whose refusal must not log anybody out.
    m_reopening = true;
    QPointer<VantrelNetworkScene> self = this;
    network.login(session, [self](const Json& result) {
        if (self) self->answer(result);
    });
}

Text* VantrelNetworkScene::newParagraph(Group* parent, const QString& text, double y, double x,
                                        double width) {
    // Both anchors are 0, so x and y give the top left corner and wrapped lines grow downwards.
    Text* paragraph = display::newText(parent, {.text = text, .width = width, .fontSize = 17},
                                       {.x = x, .y = y, .anchorX = 0, .anchorY = 0});
    return paragraph;
}

// The action runs on release without any test, so whatever it captures must live as long as the
// button. The callers capture the scene, whose panel holds the buttons.
widgets::Button* VantrelNetworkScene::newButton(Group* parent, const char* name,
                                                const QString& label, double x, double y,
                                                std::function<void()> action) {
    auto* button = new widgets::Button({.id = QLatin1String(name),
                                        .x = x,
                                        .y = y,
                                        .width = 160,
                                        .height = 40,
                                        .label = label,
                                        .fontSize = 17,
                                        .onRelease = [action](widgets::Button&) { action(); },
                                        .parent = parent});
    button->setObjectName(QLatin1String(name));
    return button;
}

// Builds the page without its input fields, which follow from a timer after kLoginFieldsDelayMs.
// When sign-up is asked for, no timer is started and the registration form is made instead. The
// paragraphs have a group of their own beside the page's, so a change of page must switch both.
void VantrelNetworkScene::buildLoginPage(bool showSignup) {
    m_page = Page::login;
    m_loginPage = display::newGroup(m_panel);
    m_paragraphs = display::newGroup(m_panel);
    addObject(QStringLiteral("loginPage"), m_loginPage);
    const QString address = m_context.config.networkWebAddress;
    newParagraph(m_paragraphs,
                 QStringLiteral("Vantrel® Network enables you to manage your PlayBooks anytime, "
                                "anywhere, and from any device!"),
                 kTop + 90, kTextX, kTextWidth);
    newParagraph(m_paragraphs,
                 QStringLiteral("With Vantrel® Network you can share your playbooks to your "
                                "coaches and players with permissions."),
                 kTop + 200, kTextX, kTextWidth);
    newParagraph(m_paragraphs,
                 QStringLiteral("You can also access your PlayBooks from your laptop/computer "
                                "through Vantrel® Web Edition") +
                     QStringLiteral(" (") + address + QStringLiteral(")."),
                 kTop + 310, kTextX, kTextWidth);
    newButton(m_loginPage, "login", QStringLiteral("Log In"), kFormX + kFieldWidth / 2, kTop + 300,
              [this] { submit(Form::login); });
    Text* prompt = display::newText(m_loginPage, {.text = QStringLiteral("Not yet registered?"),
                                                  .x = kFormX + kFieldWidth / 2,
                                                  .y = kBottom - 120,
                                                  .fontSize = 17,
                                                  .bold = true});
    prompt->setFillColor(platform::paletteColor("orange"));
    newButton(m_loginPage, "signUpB", QStringLiteral("Sign Up"), kFormX + kFieldWidth / 2,
              kBottom - 78, [this] { showRegistrationPage(); });
    if (showSignup) {
        showRegistrationPage();
        return;
    }
    QPointer<VantrelNetworkScene> self = this;
    m_loginFieldsTimer = m_context.timeline.performWithDelay(kLoginFieldsDelayMs, [self] {
        if (!self) return;
        // The timer has fired, so its handle is dropped before anything else; a later
        // cancelLoginFields() then finds nothing to cancel.
        self->m_loginFieldsTimer.reset();
        self->makeForm(Form::login);
    });
}

// A pending timer would replace the fields of the page shown by then with log-in fields, because
// makeForm() clears what is there. Each move to another page therefore cancels it.
void VantrelNetworkScene::cancelLoginFields() {
    if (m_loginFieldsTimer) m_context.timeline.cancel(*m_loginFieldsTimer);
    m_loginFieldsTimer.reset();
}

// The page is missing when the panel opened straight on the home page and the user then logs out,
// so it is built now. Otherwise the hidden one is shown again. Either way the form is made at
// once, without the delay of the first opening.
void VantrelNetworkScene::showLoginPage() {
    m_page = Page::login;
    if (!m_loginPage) {
        // The page's own timer would make the form a second time.
        buildLoginPage(false);
        cancelLoginFields();
    }
    m_loginPage->setVisible(true);
    m_paragraphs->setVisible(true);
    if (m_registrationPage) m_registrationPage->setVisible(false);
    makeForm(Form::login);
}

// The page's buttons and texts are built on the first visit and shown again later, while its
// fields are new each time and start empty.
void VantrelNetworkScene::showRegistrationPage() {
    m_page = Page::registration;
    for (Group* page : {m_loginPage.data(), m_paragraphs.data(), m_homePage.data()})
        if (page) page->setVisible(false);
    cancelLoginFields();
    if (!m_registrationPage) {
        m_registrationPage = display::newGroup(m_panel);
        addObject(QStringLiteral("registrationPage"), m_registrationPage);
        newButton(m_registrationPage, "register", QStringLiteral("Register"),
                  kFormX + kFieldWidth / 2, kBottom - 50, [this] { submit(Form::registration); });
        Text* prompt = display::newText(m_registrationPage,
                                        {.text = QStringLiteral("Already have an account?"),
                                         .x = kTextX + kTextWidth / 2,
                                         .y = kBottom - 120,
                                         .fontSize = 17,
                                         .bold = true});
        prompt->setFillColor(platform::paletteColor("orange"));
        newButton(m_registrationPage, "loginPageB", QStringLiteral("Log In"),
                  kTextX + kTextWidth / 2, kBottom - 78, [this] { showLoginPage(); });
        newParagraph(m_registrationPage,
                     QStringLiteral("Registration is free! Vantrel® Network enables you to manage "
                                    "your PlayBooks anytime, anywhere, and from any device!"),
                     kTop + 90, kTextX, kTextWidth);
    }
    m_registrationPage->setVisible(true);
    makeForm(Form::registration);
}

// The caption's bottom edge lies on y and the field begins 6 below it. For y = kTop + 100 the
// field's centre is kTop + 100 + 6 + 20 = kTop + 126, so it covers kTop + 106 to kTop + 146. A
// position or size given in the options is overwritten.
TextField* VantrelNetworkScene::addField(const char* name, const QString& label, double y,
                                         const TextFieldOptions& options) {
    Text* caption = display::newText(m_panel, {.text = label, .fontSize = 16, .bold = true},
                                     {.x = kFormX, .y = y, .anchorX = 0, .anchorY = 1});
    m_fieldSet.add(caption);
    TextFieldOptions placed = options;
    placed.x = kFormX + kFieldWidth / 2;
    placed.y = y + 6 + kFieldHeight / 2;
    placed.width = kFieldWidth;
    placed.height = kFieldHeight;
    auto* made = new TextField(m_panel, placed);
    made->setObjectName(QLatin1String(name));
    made->setFont(18);
    m_fieldSet.add(made);
    // m_fields has the fields without their captions, in the order they were made, which is the
    // order of the return key and of dumpState(). The field set has both, so a caption dims and
    // goes with its field.
    m_fields.emplace_back(made);
    QPointer<TextField> self = made;
    made->setUserInputListener([this, self](const UserInputEvent& event) {
        if (event.phase == QLatin1String("submitted") && self) focusNext(self);
    });
    return made;
}

// Removes the fields of the form before, so typed text does not pass from one form to the other.
void VantrelNetworkScene::makeForm(Form form) {
    m_fieldSet.remove();
    m_fields.clear();
    m_form = form;
    const bool login = form == Form::login;
    // The log-in captions stand at kTop + 100 and kTop + 190, and the last field ends at kTop +
    // 236, above the button at kTop + 300. Registration has four rows, so it starts higher and
    // sits closer: kTop + 90, 174, 258 and 342.
    const double top = kTop + (login ? 100 : 90);
    const double step = login ? 90 : 84;
    m_username = addField("usernameField",
                          login ? QStringLiteral("Username or Email") : QStringLiteral("Username*"),
                          top, {});
    m_password =
        addField("passwordField", login ? QStringLiteral("Password") : QStringLiteral("Password*"),
                 top + step, {.isSecure = true});
    if (login) {
        // The log-in form lacks these two; clearing the pointers keeps field() from returning one
        // that belonged to the registration form.
        m_fullname.clear();
        m_email.clear();
        return;
    }
    m_fullname = addField("fullnameField", QStringLiteral("Full name"), top + 2 * step, {});
    m_email = addField("emailField", QStringLiteral("Email*"), top + 3 * step,
                       {.inputType = QStringLiteral("email")});
}

// The return key walks the form's fields and closes the keyboard after the last one; it never
// sends the form.
void VantrelNetworkScene::focusNext(TextField* from) {
    // With four fields, positions 0 to 2 lead to the following field, and position 3 gives
    // nullptr, which takes the focus away. A field that is no longer in the list changes nothing.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i] != from) continue;
        TextField* next = i + 1 < m_fields.size() ? m_fields[i + 1].data() : nullptr;
        m_context.stage.setKeyboardFocus(next);
        return;
    }
}

// Gives nullptr for Field::none and for a field the present form does not have. alert() passes
// that on to the stage, so the focus is then just dropped.
TextField* VantrelNetworkScene::field(Field which) const {
    switch (which) {
        case Field::username:
            return m_username;
        case Field::password:
            return m_password;
        case Field::fullname:
            return m_fullname;
        case Field::email:
            return m_email;
        case Field::none:
            break;
    }
    return nullptr;
}

// The field is looked up when the alert is answered and not when it is shown, because the form can
// be replaced in between, as answer() does after a refused stored account.
void VantrelNetworkScene::alert(const QString& title, const QString& text, Field focus) {
    QPointer<VantrelNetworkScene> self = this;
    m_context.alerts.showAlert(title, text, {kOk}, [self, focus](int) {
        if (!self) return;
        self->m_context.stage.setKeyboardFocus(self->field(focus));
    });
}

void VantrelNetworkScene::submit(Form form) {
    // The Log In button is there before its delayed fields, so a press in that gap is ignored.
    if (!m_username || !m_password) return;
    const bool login = form == Form::login;
    account_rules::Entries entries;
    entries.username = m_username->text().trimmed();
    // The trimmed name is written back, so the user sees what is checked and sent. The password is
    // taken as typed, spaces included, and so is the full name.
    m_username->setText(entries.username);
    entries.password = m_password->text();
    if (!login && m_email && m_fullname) {
        entries.email = m_email->text().trimmed();
        m_email->setText(entries.email);
        entries.fullname = m_fullname->text();
    }
    const account_rules::Checked checked = account_rules::check(form, entries);
    // Each failed check gets its own alert, in the order check() gives them, and a single one is
    // enough to keep the form from being sent.
    for (const account_rules::FormAlert& failed : checked.alerts)
        alert(failed.title, failed.text, failed.focus);
    if (!checked.alerts.empty()) return;
    send(form, entries, checked.loginByEmail);
}

// Shows the waiting message and sends the form; the reply goes to answer() if the scene still
// exists. m_reopening is left alone here, so a refusal only raises an alert and the typed text
// stays for another try.
void VantrelNetworkScene::send(Form form, const account_rules::Entries& entries, bool byEmail) {
    VantrelNetwork& network = m_context.storage.network;
    // An e-mail log-in learns the user name from the service's answer.
    network.networkSession.displayUsername = byEmail ? QString() : entries.username;
    m_context.stage.setKeyboardFocus(nullptr);
    QPointer<VantrelNetworkScene> self = this;
    const auto handler = [self](const Json& result) {
        if (self) self->answer(result);
    };
    if (form == Form::login) {
        showMessage(true, Language().message("vantrelNetwork", "login"));
        Json credentials = {{"password", entries.password}};
        // The one field serves both kinds of log-in: its text goes out under "email" or under
        // "username", not under both.
        credentials[byEmail ? "email" : "username"] = entries.username;
        network.login(credentials, handler);
        return;
    }
    showMessage(true, Language().message("vantrelNetwork", "register"));
    network.registerUser(Json{{"username", entries.username},
                              {"password", entries.password},
                              {"fullname", entries.fullname},
                              {"email", entries.email}},
                         handler);
}

// Takes the replies to the reopening log-in, the typed log-in and the registration. Reports before
// the final one return before m_reopening is read, so the mark lasts until the final answer.
void VantrelNetworkScene::answer(const Json& result) {
    if (!VantrelNetwork::isFinal(result)) return;
    // Only the stored account's own log-in counts as signed in here: the session may name a
    // user whose password is not stored, and a mistyped password must not log that user out.
    const bool reopening = m_reopening;
    // Used up by this answer, so that a log-in typed afterwards is not taken for the stored
    // account's.
    m_reopening = false;
    const account_rules::Answer read = account_rules::read(result, reopening);
    if (read.outcome == account_rules::Outcome::signedIn) {
        QPointer<VantrelNetworkScene> self = this;
        // The message is not hidden on this path: the home page is built from the callback, and
        // its MyPlaybooks puts its own text into the same box and hides it when the list is
        // synchronised.
        m_context.storage.playbooks.updateUserInfo(result.value("data", Json::object()), [self] {
            if (self) self->buildHome();
        });
        return;
    }
    // Must come before buildHome() below, whose MyPlaybooks shows the box again; the other way
    // round, its message would vanish at once.
    showMessage(false);
    alert(read.title, read.text);
    // A refused stored account is cleaned up and the user gets an empty log-in form. After a
    // refused typed log-in the present form simply stays.
    if (read.outcome == account_rules::Outcome::rejected && reopening) {
        logOutCleanUp();
        showLoginPage();
    } else if (read.outcome == account_rules::Outcome::offlineSignedIn) {
        buildHome();
    }
}

// May run while a home page exists: the old group is removed and a new one built, so that the name
// and the offline label come from the present session.
void VantrelNetworkScene::buildHome() {
    m_page = Page::home;
    for (Group* page : {m_loginPage.data(), m_paragraphs.data(), m_registrationPage.data()})
        if (page) page->setVisible(false);
    cancelLoginFields();
    m_fieldSet.remove();
    m_fields.clear();
    if (m_homePage) m_homePage->removeSelf();
    m_homePage = display::newGroup(m_panel);
    addObject(QStringLiteral("homePage"), m_homePage);
    const NetworkSession& session = m_context.storage.network.networkSession;
    // send() empties displayUsername for a log-in by e-mail; if it is still empty here, the
    // session's user name stands in.
    const QString shown =
        session.displayUsername.isEmpty() ? session.username : session.displayUsername;
    Text* user = display::newText(
        m_homePage,
        {.text = QStringLiteral("@") + shown, .x = kCentreX, .y = kTop + 62, .fontSize = 18});
    user->setObjectName(QStringLiteral("networkUser"));
    m_offlineLabel = display::newText(
        m_homePage, {.text = QStringLiteral("offline"), .fontSize = 16, .bold = true},
        {.x = m_title->contentBounds().right() + 12, .y = m_title->y(), .anchorX = 0});
    m_offlineLabel->setObjectName(QStringLiteral("offlineLabel"));
    m_offlineLabel->setFillColor(platform::paletteColor("red"));
    m_offlineLabel->setVisible(session.offline);
    // The handle is overwritten below, so the timer of an earlier home page has to be cancelled
    // now; nothing could reach it afterwards.
    if (m_offlineTimer) m_context.timeline.cancel(*m_offlineTimer);
    QPointer<VantrelNetworkScene> self = this;
    m_offlineTimer = m_context.timeline.performWithDelay(
        kOfflineLabelMs,
        [self] {
            // The connection can change while the page is open, so the label is set from the
            // session again whenever the timer fires. The scene or the label may be gone by then.
            if (self && self->m_offlineLabel)
                self->m_offlineLabel->setVisible(
                    self->m_context.storage.network.networkSession.offline);
        },
        0);
    newButton(m_homePage, "logoutB", QStringLiteral("Log Out"), kRight - 110, kBottom - 36,
              [this] { logOut(); });
    // Comes last: it draws into m_homePage, shows its message through this panel and later adds
    // its share field to m_fieldSet, which was cleared above.
    m_myPlaybooks = std::make_unique<MyPlaybooks>(*this, m_homePage);
}

// MyPlaybooks goes first, while the page that holds its objects still exists. The timer goes with
// the page whose label it sets, and the log-in page is in place before the playbooks are logged
// out.
void VantrelNetworkScene::logOut() {
    m_myPlaybooks.reset();
    if (m_homePage) {
        m_homePage->setVisible(false);
        m_homePage->removeSelf();
    }
    if (m_offlineTimer) {
        m_context.timeline.cancel(*m_offlineTimer);
        m_offlineTimer.reset();
    }
    m_fieldSet.remove();
    showLoginPage();
    logOutCleanUp();
}

void VantrelNetworkScene::logOutCleanUp() {
    m_context.storage.playbooks.logOut();
}

// An empty text keeps the one already in the box, so a caller that only hides it passes none. The
// fields dim to 0.3 while the box is shown and return to 1 with its hiding; the share field of the
// home page follows, being in the same set.
void VantrelNetworkScene::showMessage(bool shown, const QString& text) {
    if (!m_messageBox) return;
    if (!text.isEmpty()) m_messageBox->setText(text);
    m_messageBox->show(shown);
    m_fieldSet.dim(shown);
}

// The underlay and the close button both lead here, and m_closing lets only the first touch
// through. With nobody signed in, or with the manager idle, the panel is hidden at once.
void VantrelNetworkScene::close() {
    if (m_closing) return;
    m_closing = true;
    const auto hideNow = [this] {
        m_context.scenes.hideOverlay(effectNamed(QStringLiteral("slideUp")));
    };
    PlaybookManager& playbooks = m_context.storage.playbooks;
    if (!m_context.storage.network.networkSession.isSignedIn() || !playbooks.isBusy()) {
        hideNow();
        return;
    }
    // A running synchronisation finishes first; the panel then goes by itself.
    m_closeWait = m_context.timeline.addFrameListener([this, hideNow](const auto&) {
        if (m_context.storage.playbooks.isBusy()) return;
        // The listener is removed and its handle cleared before hiding, so that hide() and the
        // destructor do not remove it a second time.
        m_context.timeline.removeFrameListener(*m_closeWait);
        m_closeWait.reset();
        hideNow();
    });
}

void VantrelNetworkScene::show(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) {
        // The box may lie outside the panel while it is hidden, so it is put back before the panel
        // comes in.
        if (m_messageBox && m_messageBox->parent() != m_panel) m_panel->insert(m_messageBox);
        m_context.stage.transition().to(m_underlay, {{QStringLiteral("alpha"), kUnderlayAlpha}},
                                        {.time = 200, .delay = kUnderlayDelayMs});
        return;
    }
    m_context.scenes.setVariable(QStringLiteral("isOverlayOpen"), true);
}

// Works in two phases: before the panel leaves, the underlay, the fields and the keyboard go; once
// it has left, the timer and the wait are stopped and the objects removed.
void VantrelNetworkScene::hide(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) {
        if (m_underlay) {
            // A fade still running would go on raising the alpha, so it is cancelled before the
            // value is set to 0.
            m_context.stage.transition().cancel(m_underlay);
            m_underlay->setAlpha(0);
        }
        m_fieldSet.remove();
        m_context.stage.setKeyboardFocus(nullptr);
        return;
    }
    if (m_offlineTimer) m_context.timeline.cancel(*m_offlineTimer);
    m_offlineTimer.reset();
    if (m_closeWait) m_context.timeline.removeFrameListener(*m_closeWait);
    m_closeWait.reset();
    showMessage(false);
    // Goes before removeAllObjects() takes the home page away, the same order as in logOut().
    m_myPlaybooks.reset();
    removeAllObjects();
    m_context.scenes.setVariable(QStringLiteral("isOverlayOpen"), false);
}

void VantrelNetworkScene::destroy(const SceneEvent&) {
    m_myPlaybooks.reset();
    // Removed without hiding (another overlay or screen took its place): no overlay is open.
    m_context.scenes.setVariable(QStringLiteral("isOverlayOpen"), false);
    // Hidden, the box waits on the stage's top level; it goes with the panel that made it.
    if (m_messageBox) m_messageBox->removeSelf();
}

Json VantrelNetworkScene::dumpState() const {
    // Indexed by the value of m_page, so the order must follow the Page enum; the registration
    // page is reported as "register".
    static const char* const pages[] = {"", "login", "register", "home"};
    Json fields = Json::array();
    for (const QPointer<TextField>& member : m_fields) {
        if (!member) continue;
        // A password is dumped as its length only.
        const Json text = member->isSecure() ? Json(member->text().size()) : Json(member->text());
        fields.push_back({{"name", member->objectName()}, {"text", text}});
    }
    Json state = {{"page", pages[static_cast<int>(m_page)]},
                  {"fields", fields},
                  {"messageBox", m_messageBox && m_messageBox->isShown()},
                  {"offline", m_offlineLabel && m_offlineLabel->isVisible()}};
    // The entry for the playbooks is present only while the home page's body exists.
    if (m_myPlaybooks) m_myPlaybooks->dump(state);
    return state;
}
