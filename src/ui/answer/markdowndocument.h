#pragma once

#include "styledtext.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QTextFrame>
#include <QVariant>
#include <QtQmlIntegration>
#include <memory>

// Fills the document of a read-only TextEdit with rendered Markdown and turns the edit's
// selection into a MessageSelection. The document is only replaced when the rendered text
// changes, so a redraw with the same Markdown keeps the user's selection.
class MarkdownDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(QString erpBaseUrl READ erpBaseUrl WRITE setErpBaseUrl NOTIFY erpBaseUrlChanged)
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
    // False for text that changes with every update (an answer still streaming in): each version
    // is rendered once and would only push the stored answers out of the render cache.
    Q_PROPERTY(bool cached READ isCached WRITE setCached NOTIFY cachedChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY contentReplaced)
    // The code blocks of the text, shown by views of their own over their grounds.
    Q_PROPERTY(int codeBlockCount READ codeBlockCount NOTIFY contentReplaced)
    // Changes whenever the document is laid out anew, so that the code views follow their grounds.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutChanged)

public:
    explicit MarkdownDocument(QObject *parent = nullptr);

    QQuickTextDocument *document() const
    {
        return m_document;
    }
    void setDocument(QQuickTextDocument *document);
    QString markdown() const
    {
        return m_markdown;
    }
    void setMarkdown(const QString &markdown);
    QString theme() const
    {
        return m_theme;
    }
    void setTheme(const QString &theme);
    QString erpBaseUrl() const
    {
        return m_erpBaseUrl;
    }
    void setErpBaseUrl(const QString &url);
    QString messageId() const
    {
        return m_messageId;
    }
    void setMessageId(const QString &id);
    bool isCached() const
    {
        return m_cached;
    }
    void setCached(bool cached);
    QString plainText() const;
    int codeBlockCount() const
    {
        return int(m_codeBlocks.size());
    }
    int layoutRevision() const
    {
        return m_layoutRevision;
    }

    // The selection of [start, end) as a MessageSelection, or null when nothing but white space
    // is selected.
    Q_INVOKABLE QVariant selectionFor(int start, int end) const;
    // Opens a clicked link when the link policy allows it; returns whether it did.
    Q_INVOKABLE bool openLink(const QString &link) const;
    // Where the ground of a code block lay in the document at its last layout; empty before.
    Q_INVOKABLE QRectF codeBlockRect(int index) const;
    // The ground's padding: where the code's first line starts inside it.
    Q_INVOKABLE qreal codeBlockPadding(int index) const;
    Q_INVOKABLE QColor codeBlockGround(int index) const;
    // Fills `target` with the code block's lines, unwrapped, in the code's style.
    Q_INVOKABLE void showCodeBlock(int index, QQuickTextDocument *target) const;

    // Knowledge-base folders whose files links may open.
    static void setKnowledgeRoots(const QStringList &roots);

Q_SIGNALS:
    void documentChanged();
    void markdownChanged();
    void themeChanged();
    void erpBaseUrlChanged();
    void messageIdChanged();
    void cachedChanged();
    void contentReplaced();
    void layoutChanged();

private:
    void refresh();
    void followLayout();
    QRectF selectionRect(int start, int end) const;
    QTextFrame *codeFrame(int index) const;
    void findCodeFrames();
    void scheduleCodeBlockRects();
    void updateCodeBlockRects();
    QRectF measureCodeBlock(int index) const;

    QPointer<QQuickTextDocument> m_document;
    QString m_markdown;
    QString m_theme = QStringLiteral("answer");
    QString m_erpBaseUrl;
    QString m_messageId;
    bool m_cached = true;
    std::shared_ptr<const StyledText> m_shown;
    QList<StyledText> m_codeBlocks;
    QList<QPointer<QTextFrame>> m_codeFrames;  // the grounds of m_codeBlocks, in the document
    QList<QRectF> m_codeRects;  // where they were at the last layout
    bool m_rectsPending = false;
    int m_layoutRevision = 0;
    QPointer<class QAbstractTextDocumentLayout> m_followedLayout;
};
