// The smallest Qt program app_start_bench compares the app with: a 1024 × 768 widget window
// that prints "first frame" once its first frame is painted, then quits.
#include <cstdio>
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class FirstFrameWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::black);
        if (m_painted) return;
        m_painted = true;
        // On screen once this paint has been flushed: report from the next turn of the loop.
        QTimer::singleShot(0, this, [] {
            std::printf("first frame\n");
            std::fflush(stdout);
            QApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FirstFrameWindow window;
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
