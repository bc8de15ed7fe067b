// The account panel over the editor: its frame, the log-in, registration and home pages, the
// forms with their checks, the service's answers, log-out and closing. The scene owns its view
// (and so every page, field and label), the message box inside it and the home page's body.
#pragma once

#include <memory>
#include <optional>
#include <QPointer>
#include <vector>

#include "platform/scene.h"
#include "platform/text_input.h"
#include "platform/widgets/button.h"
#include "scenes/network/account_rules.h"
#include "scenes/scene_context.h"
#include "ui/message_box.h"

class MyPlaybooks;

// The panel's text fields and their labels, dimmed or removed together.
class FieldSet {
public:
    void add(platform::DisplayObject* member);
    // Takes every member off the display.
    void remove();
    // 0.3 opacity while the message box is up, full opacity otherwise.
    void dim(bool dimmed);
    bool isEmpty() const;

private:
    std::vector<QPointer<platform::DisplayObject>> m_members;
};

class VantrelNetworkScene : public platform::Scene {
    Q_OBJECT
public:
    enum class Page { none, login, registration, home };

    static constexpr double kLoginFieldsDelayMs = 500;
    static constexpr double kOfflineLabelMs = 1000;
    static constexpr double kUnderlayDelayMs = 300;
    static constexpr double kUnderlayAlpha = 0.35;
    // The panel on the content area.
    static constexpr double kPanelWidth = 780;
    static constexpr double kPanelHeight = 580;

    explicit VantrelNetworkScene(SceneContext& context);
    ~VantrelNetworkScene() override;

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;
    void hide(const platform::SceneEvent& event) override;
    void destroy(const platform::SceneEvent& event) override;

    Page page() const { return m_page; }
    // The close button and the dimmed area: hides the panel, once a running sync is over.
    void close();

    // The box with its spinner and progress bar; shown, it dims the field set.
    void showMessage(bool shown, const QString& text = {});
    MessageBox* messageBox() const { return m_messageBox; }
    FieldSet& fieldSet() { return m_fieldSet; }
    SceneContext& context() const { return m_context; }
    platform::Group* panel() const { return m_panel; }
    // The home page's body while the home page shows.
    MyPlaybooks* myPlaybooks() const { return m_myPlaybooks.get(); }

    // The log-in and registration buttons: checks the form and sends it.
    void submit(account_rules::Form form);
    // The log-out button.
    void logOut();

    // The page, the fields (the password as its length only) and the home page's list.
    Json dumpState() const;

private:
    void buildFrame();
    void open(bool showSignup);
    void buildLoginPage(bool showSignup);
    void showLoginPage();
    // The log-in form's fields are not made by the pending timer any more.
    void cancelLoginFields();
    void showRegistrationPage();
    void makeForm(account_rules::Form form);
    platform::TextField* addField(const char* name, const QString& label, double y,
                                  const platform::TextFieldOptions& options);
    void focusNext(platform::TextField* from);
    void send(account_rules::Form form, const account_rules::Entries& entries, bool byEmail);
    void answer(const Json& result);
    void buildHome();
    void logOutCleanUp();
    void alert(const QString& title, const QString& text,
               account_rules::Field focus = account_rules::Field::none);
    platform::TextField* field(account_rules::Field which) const;
    platform::widgets::Button* newButton(platform::Group* parent, const char* name,
                                         const QString& label, double x, double y,
                                         std::function<void()> action);
    platform::Text* newParagraph(platform::Group* parent, const QString& text, double y, double x,
                                 double width);

    SceneContext& m_context;
    // Kept apart from the context, which may go first when the app ends.
    runtime::Timeline& m_timeline;
    platform::Stage& m_stage;
    Page m_page = Page::none;
    account_rules::Form m_form = account_rules::Form::login;
    QPointer<platform::Shape> m_underlay;
    QPointer<platform::Group> m_panel;
    QPointer<platform::Text> m_title;
    QPointer<platform::Group> m_loginPage;
    QPointer<platform::Group> m_paragraphs;
    QPointer<platform::Group> m_registrationPage;
    QPointer<platform::Group> m_homePage;
    QPointer<platform::Text> m_offlineLabel;
    QPointer<MessageBox> m_messageBox;
    FieldSet m_fieldSet;
    // The form's fields, in the order the return key walks them.
    std::vector<QPointer<platform::TextField>> m_fields;
    QPointer<platform::TextField> m_username, m_password, m_fullname, m_email;
    std::optional<runtime::Id> m_loginFieldsTimer;
    std::optional<runtime::Id> m_offlineTimer;
    std::optional<runtime::Id> m_closeWait;
    std::unique_ptr<MyPlaybooks> m_myPlaybooks;
    bool m_closing = false;
    bool m_reopening = false;  // the stored account's log-in at opening is under way
};
