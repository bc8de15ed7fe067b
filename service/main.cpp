#include <cstdio>
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-network"));
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("vantrel-network %s\n", PROJECT_VERSION);
        return 0;
    }
    std::printf("usage: vantrel-network [--version]\n");
    return args.contains(QStringLiteral("--help")) ? 0 : 2;
}
