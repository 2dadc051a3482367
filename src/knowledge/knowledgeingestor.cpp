#include "knowledgeingestor.h"

const QSet<QString> &KnowledgeIngestor::allowedExtensions()
{
    static const QSet<QString> extensions{
        // plain text and markup
        QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("rst"),
        // source code
        QStringLiteral("swift"), QStringLiteral("js"), QStringLiteral("ts"), QStringLiteral("jsx"),
        QStringLiteral("tsx"), QStringLiteral("mjs"), QStringLiteral("py"), QStringLiteral("rb"), QStringLiteral("go"),
        QStringLiteral("rs"), QStringLiteral("java"), QStringLiteral("kt"), QStringLiteral("cs"), QStringLiteral("cpp"),
        QStringLiteral("c"), QStringLiteral("h"),
        // web
        QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("css"), QStringLiteral("scss"),
        QStringLiteral("sass"),
        // data and configuration
        QStringLiteral("json"), QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("toml"),
        QStringLiteral("env"),
        // shell
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish"),
        // other
        QStringLiteral("sql"), QStringLiteral("graphql"), QStringLiteral("xml"), QStringLiteral("plist"),
        QStringLiteral("csv"), QStringLiteral("tsv"),
        // no extension
        QString()};
    return extensions;
}

const QSet<QString> &KnowledgeIngestor::skippedFolders()
{
    // "vendor/bundle" can never equal one name; such a folder is left out through "vendor".
    static const QSet<QString> folders{
        QStringLiteral("node_modules"),  QStringLiteral(".npm"),          QStringLiteral(".yarn"),
        QStringLiteral(".pnp"),          QStringLiteral(".venv"),         QStringLiteral("venv"),
        QStringLiteral("env"),           QStringLiteral("__pycache__"),   QStringLiteral(".mypy_cache"),
        QStringLiteral(".pytest_cache"), QStringLiteral(".tox"),          QStringLiteral("site-packages"),
        QStringLiteral("dist-packages"), QStringLiteral("vendor/bundle"), QStringLiteral(".bundle"),
        QStringLiteral("vendor"),        QStringLiteral("target"),        QStringLiteral(".gradle"),
        QStringLiteral("build"),         QStringLiteral(".m2"),           QStringLiteral(".build"),
        QStringLiteral("DerivedData"),   QStringLiteral("Pods"),          QStringLiteral(".swiftpm"),
        QStringLiteral("dist"),          QStringLiteral("out"),           QStringLiteral(".next"),
        QStringLiteral(".nuxt"),         QStringLiteral(".svelte-kit"),   QStringLiteral(".git"),
        QStringLiteral(".svn"),          QStringLiteral(".hg"),           QStringLiteral(".idea"),
        QStringLiteral(".vscode"),       QStringLiteral(".vs"),           QStringLiteral(".cache"),
        QStringLiteral("tmp"),           QStringLiteral("temp"),          QStringLiteral("coverage"),
        QStringLiteral(".turbo")};
    return folders;
}
