// Native text entry on the stage: one-line text fields and multi-line text boxes.
// Each owns its Qt editor widget (through a QGraphicsProxyWidget child item).
#pragma once

#include <functional>
#include <QString>

#include "platform/display.h"

class QGraphicsProxyWidget;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform {

struct UserInputEvent {
    QString phase;  // "began", "editing", "submitted" or "ended"
    QString text;
    class TextInput* target = nullptr;
};

class TextInput : public DisplayObject {
    Q_OBJECT
public:
    ~TextInput() override;

    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Types at the cursor as the keyboard would (an "editing" event follows).
    virtual void type(const QString& text) = 0;
    // The keyboard's return key: "submitted" for a field.
    virtual void submit() {}

    void setPlaceholder(const QString& placeholder);
    void setFont(double pixelSize, bool bold = false);
    void setUserInputListener(std::function<void(const UserInputEvent&)> listener);

    double width() const override { return m_width; }
    double height() const override { return m_height; }
    void setSize(double width, double height) override;

    // Called by the stage when the keyboard comes to this input or leaves it.
    void keyboardEntered();
    void keyboardLeft();

protected:
    TextInput(Group* parent, QWidget* editor, double width, double height);
    void emitInput(const QString& phase);
    QWidget* editorWidget() const { return m_editor; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void geometryChanged() override;

private:
    QGraphicsProxyWidget* m_proxy;
    QWidget* m_editor;
    double m_width;
    double m_height;
    std::function<void(const UserInputEvent&)> m_listener;
};

struct TextFieldOptions {
    double x = 0;
    double y = 0;
    double width = 200;
    double height = 30;
    bool isSecure = false;  // masked input
    QString inputType;      // "email" chooses the e-mail keyboard
    QString placeholder;
};

class TextField : public TextInput {
    Q_OBJECT
public:
    TextField(Group* parent, const TextFieldOptions& options);
    QString text() const override;
    void setText(const QString& text) override;
    void type(const QString& text) override;
    void submit() override;
    bool isSecure() const;
    const QString& inputType() const { return m_inputType; }
    QLineEdit* editor() const { return m_edit; }

private:
    QLineEdit* m_edit;
    QString m_inputType;
};

class TextBox : public TextInput {
    Q_OBJECT
public:
    TextBox(Group* parent, double x, double y, double width, double height);
    QString text() const override;
    void setText(const QString& text) override;
    void type(const QString& text) override;
    // A box that is not editable only shows its text; typing changes nothing.
    void setEditable(bool editable);
    bool isEditable() const;
    QPlainTextEdit* editor() const { return m_edit; }

private:
    QPlainTextEdit* m_edit;
    bool m_settingText = false;
};

}  // namespace platform
