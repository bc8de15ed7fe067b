// The Options menu's "Share Animation" and "Print PlayBook": the play on the field shared as an
// animated GIF and an MP4, and the active playbook printed as a PDF, both drawn on a hidden
// editor of their own so that the field on screen stays as it is. The clips are encoded off the
// app's thread while the message box shows the progress and a Cancel button. Owns the hidden
// editor, the export under way and its buttons; the files go where shared pictures go.
#pragma once

#include <memory>
#include <QPointer>
#include <QStringList>

#include "platform/widgets/button.h"
#include "runtime/timeline.h"
#include "scenes/editor/editor_feature.h"

class AnimationExport;
class OffscreenEditor;

class PlayExport : public EditorFeature {
public:
    static inline const QString kShareLabel = QStringLiteral("Share Animation");
    static inline const QString kPrintLabel = QStringLiteral("Print PlayBook");
    static inline const QString kPrintTitle = QStringLiteral("Print PlayBook");
    static inline const QString kPrintText = QStringLiteral("How should the playbook be printed?");
    static inline const QStringList kPrintChoices = {
        QStringLiteral("One Play a Page"), QStringLiteral("Four Plays a Page"),
        QStringLiteral("Wristband Cards"), QStringLiteral("Cancel")};
    static inline const QString kPrintWhichText =
        QStringLiteral("Print the whole playbook or only the plays of \"%1\"?");
    static inline const QString kWholePlaybook = QStringLiteral("Whole PlayBook");
    static inline const QString kOnlyCategory = QStringLiteral("Only %1");
    static inline const QString kFailedTitle = QStringLiteral("Can't Share");
    static inline const QString kSizeText = QStringLiteral("How large should the clips be?");
    static inline const QString kFullSize = QStringLiteral("1024 × 768");
    static inline const QString kHalfSize = QStringLiteral("512 × 384");
    // Below the menu's own buttons and above the bottom bar (from 700 down), from the top.
    static constexpr double kShareY = 648;
    static constexpr double kPrintY = 683;
    static constexpr double kButtonHeight = 30;

    explicit PlayExport(EditorFrame& frame);
    ~PlayExport() override;

    void create() override;
    void hide() override;
    void editableChanged(bool editable) override;
    void dump(Json& state) const override;

    // Runs the play on the hidden field and encodes it; refused in a read-only playbook and
    // when nothing can run.
    // Asks for the clips' size, then shares them.
    void shareAnimation();
    void shareAnimation(bool halfSize);
    // Asks how to print (and, when the play on the field has a category, whether only that
    // category), then prints the active playbook.
    void printPlaybook();
    // Stops the clips under way; nothing is left of them.
    void cancel();

    bool isExporting() const { return m_export != nullptr; }

private:
    OffscreenEditor& hidden();
    void onFrame();
    void finishAnimation();
    void print(int choice, const std::optional<QString>& category);
    void deliver(const QStringList& files, const QStringList& types);
    void showProgress(bool shown);
    void failed(const QString& text);

    std::unique_ptr<OffscreenEditor> m_hidden;
    std::unique_ptr<AnimationExport> m_export;
    QStringList m_outputs;
    std::optional<runtime::Id> m_listener;
    QPointer<platform::widgets::Button> m_shareB;
    QPointer<platform::widgets::Button> m_printB;
    QPointer<platform::widgets::Button> m_cancelB;
    QString m_state = QStringLiteral("idle");
    QStringList m_files;  // where the last export's files went
};
