/*
 * Puts a Qt editor widget on the stage through a graphics proxy and reports what happens to it as
 * phase events with the current text. Focus runs both ways: a touch or a Qt focus-in asks the
 * stage for the keyboard, and the stage answers through keyboardEntered() and keyboardLeft(),
 * which move Qt's focus and emit "began" and "ended". The subclasses turn their editor's own
 * signals into "editing" and, for the field, "submitted".
 */
#include "platform/text_input.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/pictures.h"
#include "platform/stage.h"
#include "platform/touch.h"

namespace platform {

TextInput::TextInput(Group* parent, QWidget* editor, double width, double height)
    : DisplayObject(parent, newContainerItem()),
      m_proxy(new QGraphicsProxyWidget(item())),
      m_editor(editor),
      m_width(width),
      m_height(height) {
    m_proxy->setWidget(editor);  // the proxy owns the editor from here on
    editor->installEventFilter(this);
    // The default font follows the height: a field 30 high gets 16.5. setSize() does not set it
    // again, so a resized input keeps its font until setFont() is called.
    editor->setFont(Pictures::systemFont(height * 0.55));
    geometryChanged();
    // Touching the field brings the keyboard to it.
    addTouchListener([this](TouchEvent& event) {
        if (event.phase == TouchPhase::began) {
            if (Stage* owner = stage()) owner->setKeyboardFocus(this);
        }
        return true;
    });
}

TextInput::~TextInput() {
    m_editor->removeEventFilter(this);
    QObject::disconnect(m_editor, nullptr, this, nullptr);
    // The field or box part is gone: no more events from here.
    m_listener = nullptr;
    // This must come after the listener is cleared. Giving up the keyboard can lead back to
    // keyboardLeft() and emitInput(), which would call text(), and that is pure virtual once the
    // subclass part is destroyed.
    if (Stage* owner = stage(); owner != nullptr && owner->keyboardFocus() == this)
        owner->setKeyboardFocus(nullptr);
}

void TextInput::setPlaceholder(const QString& placeholder) {
    if (auto* edit = qobject_cast<QLineEdit*>(m_editor)) edit->setPlaceholderText(placeholder);
    if (auto* box = qobject_cast<QPlainTextEdit*>(m_editor)) box->setPlaceholderText(placeholder);
}

void TextInput::setFont(double pixelSize, bool bold) {
    m_editor->setFont(Pictures::systemFont(pixelSize, bold));
}

void TextInput::setUserInputListener(std::function<void(const UserInputEvent&)> listener) {
    m_listener = std::move(listener);
}

void TextInput::setSize(double width, double height) {
    m_width = width;
    m_height = height;
    geometryChanged();
}

void TextInput::geometryChanged() {
    const QRectF rect = anchoredRect();
    m_proxy->setGeometry(rect);
    DisplayObject::geometryChanged();
}

void TextInput::keyboardEntered() {
    // The proxy needs the scene's focus before keys can reach the widget inside it. The editor's
    // FocusIn then passes through eventFilter(), which asks the stage again only if it names
    // another input.
    m_proxy->setFocus();
    m_editor->setFocus();
    emitInput(QStringLiteral("began"));
}

void TextInput::keyboardLeft() {
    m_editor->clearFocus();
    emitInput(QStringLiteral("ended"));
}

void TextInput::emitInput(const QString& phase) {
    if (!m_listener) return;
    // The text is read before the call, so the event keeps the content of this moment even if the
    // listener then changes the input.
    UserInputEvent event{phase, text(), this};
    auto listener = m_listener;  // the listener may remove this input
    listener(event);
}

bool TextInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && event->type() == QEvent::FocusIn) {
        if (Stage* owner = stage(); owner != nullptr && owner->keyboardFocus() != this)
            owner->setKeyboardFocus(this);
    }
    // Returning false lets the editor handle the event as usual; the filter just observes.
    return false;
}

// ---- TextField ----------------------------------------------------------------------------

TextField::TextField(Group* parent, const TextFieldOptions& options)
    : TextInput(parent, new QLineEdit, options.width, options.height),
      m_edit(static_cast<QLineEdit*>(editorWidget())),
      m_inputType(options.inputType) {
    setPosition(options.x, options.y);
    m_edit->setEchoMode(options.isSecure ? QLineEdit::Password : QLineEdit::Normal);
    if (m_inputType == QLatin1String("email"))
        m_edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_edit->setPlaceholderText(options.placeholder);
    // textEdited, unlike textChanged, stays quiet for setText(), so filling the field from code
    // emits no "editing".
    QObject::connect(m_edit, &QLineEdit::textEdited, this,
                     [this] { emitInput(QStringLiteral("editing")); });
    QObject::connect(m_edit, &QLineEdit::returnPressed, this, [this] { submit(); });
}

QString TextField::text() const {
    return m_edit->text();
}
void TextField::setText(const QString& text) {
    m_edit->setText(text);
}
void TextField::type(const QString& text) {
    m_edit->insert(text);
}
void TextField::submit() {
    emitInput(QStringLiteral("submitted"));
}
bool TextField::isSecure() const {
    return m_edit->echoMode() == QLineEdit::Password;
}

// ---- TextBox ------------------------------------------------------------------------------

TextBox::TextBox(Group* parent, double x, double y, double width, double height)
    : TextInput(parent, new QPlainTextEdit, width, height),
      m_edit(static_cast<QPlainTextEdit*>(editorWidget())) {
    setPosition(x, y);
    // This signal also fires for changes made by code, so setText() raises m_settingText around
    // its change to keep it from being reported as "editing".
    QObject::connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText) emitInput(QStringLiteral("editing"));
    });
}

QString TextBox::text() const {
    return m_edit->toPlainText();
}

void TextBox::setText(const QString& text) {
    m_settingText = true;
    m_edit->setPlainText(text);
    m_settingText = false;
}

void TextBox::type(const QString& text) {
    // A read-only QPlainTextEdit still accepts insertions from code, so the check has to be made
    // here.
    if (isEditable()) m_edit->insertPlainText(text);
}

void TextBox::setEditable(bool editable) {
    m_edit->setReadOnly(!editable);
}

bool TextBox::isEditable() const {
    return !m_edit->isReadOnly();
}

}  // namespace platform
