import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The Tools page: the keys of the web search and page-fetch services, and the credentials of the
// workplace connectors, each connector with its connection test and, once it is set up, prompts
// to start a chat with. Frappe, Airtable and Linear show with the "connectors" feature; the
// custom tools with theirs. Fields are stored when typing pauses or the field is left.
SettingsPage {
    id: page

    required property SettingsStore settingsStore
    required property Labs labs
    required property CredentialRefusals refusals
    required property SettingsEnvironment environment

    ToolsSettings {
        id: tools

        store: page.settingsStore
        labs: page.labs
    }

    FocusSink {
        parent: page.contentItem
        z: -1
        anchors.fill: parent
        target: page
    }

    CustomToolsSection {
        objectName: "customToolsSection"
        visible: tools.customToolsEnabled && page.environment.customTools !== null
        store: page.environment.customTools
    }

    SettingsCard {
        objectName: "webSearchCard"
        title: "Web Search"
        icon: "search"

        CardNote {
            Layout.fillWidth: true
            text: "Add any one key — first match wins. Priority: Firecrawl → Brave → Serper → Bing. Without a key, falls back to DuckDuckGo instant answers."
        }
        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "braveSearchApiKey"
            title: "Brave Search API Key"
        }
        SettingsLink {
            text: "Get Brave key →"
            url: "https://brave.com/search/api/"
        }
        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "serperApiKey"
            title: "Serper API Key (Google results)"
        }
        SettingsLink {
            text: "Get Serper key →"
            url: "https://serper.dev/"
        }
        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "bingSearchApiKey"
            title: "Bing Search API Key"
        }
        SettingsLink {
            text: "Get Bing key →"
            url: "https://www.microsoft.com/en-us/bing/apis/bing-web-search-api"
        }
    }

    SettingsCard {
        objectName: "webFetchingCard"
        title: "Web Fetching"
        icon: "file-down"

        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "firecrawlApiKey"
            title: "Firecrawl API Key"
        }
        CardNote {
            Layout.fillWidth: true
            text: "Fetches clean markdown from any page, including JS-rendered sites. Without a key, falls back to basic HTML stripping."
        }
        SettingsLink {
            text: "Get Firecrawl API key →"
            url: "https://firecrawl.dev/"
        }
    }

    SettingsCard {
        objectName: "frappeCard"
        visible: tools.connectorsEnabled
        title: "ERP — Frappe / ERPNext"
        icon: "building-2"

        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "frappeBaseURL"
            title: "Base URL (e.g. https://erp.example.com)"
            secret: false
            placeholder: "https://erp.example.com"
        }
        RowLayout {
            objectName: "frappeTransportWarning"
            visible: tools.frappeTransportWarning.length > 0
            Layout.fillWidth: true
            spacing: 6

            SettingsIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: "triangle-alert"
                size: 12
                color: SettingsPalette.orange
            }
            Text {
                Layout.fillWidth: true
                text: tools.frappeTransportWarning
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.orange
            }
        }
        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "frappeApiKey"
            title: "API Key"
        }
        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "frappeApiSecret"
            title: "API Secret"
        }
        TestConnectionRow {
            objectName: "frappeTest"
            Layout.fillWidth: true
            card: tools.frappe
        }
        PlatformPromptChips {
            objectName: "frappeChips"
            Layout.fillWidth: true
            visible: tools.frappe.configured
            card: tools.frappe
            onChosen: prompt => page.environment.fillChatInput(prompt)
        }
        CardNote {
            Layout.fillWidth: true
            text: "Lets the AI search and read records (customers, invoices, items, etc.) directly from your Frappe / ERPNext. All three fields required."
        }
        CardNote {
            Layout.fillWidth: true
            hint: true
            text: "Generate keys in Frappe at User → API Access → Generate Keys."
        }
    }

    SettingsCard {
        objectName: "notionCard"
        title: "Notion"
        icon: "file-text"

        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "notionApiKey"
            title: "Internal Integration Token"
        }
        TestConnectionRow {
            objectName: "notionTest"
            Layout.fillWidth: true
            card: tools.notion
        }
        PlatformPromptChips {
            objectName: "notionChips"
            Layout.fillWidth: true
            visible: tools.notion.configured
            card: tools.notion
            onChosen: prompt => page.environment.fillChatInput(prompt)
        }
        CardNote {
            Layout.fillWidth: true
            text: "Search pages and read databases from your Notion workspace. Create an internal integration and SHARE each page or database you want the AI to reach with it — Notion's permissioning is opt-in per resource."
        }
        SettingsLink {
            text: "Create an integration →"
            url: "https://www.notion.so/my-integrations"
        }
    }

    SettingsCard {
        objectName: "airtableCard"
        visible: tools.connectorsEnabled
        title: "Airtable"
        icon: "table"

        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "airtableApiKey"
            title: "Personal Access Token"
        }
        TestConnectionRow {
            objectName: "airtableTest"
            Layout.fillWidth: true
            card: tools.airtable
        }
        PlatformPromptChips {
            objectName: "airtableChips"
            Layout.fillWidth: true
            visible: tools.airtable.configured
            card: tools.airtable
            onChosen: prompt => page.environment.fillChatInput(prompt)
        }
        CardNote {
            Layout.fillWidth: true
            text: "List bases, read schemas, query records. The token must have data.records:read and schema.bases:read scopes."
        }
        SettingsLink {
            text: "Create a token →"
            url: "https://airtable.com/create/tokens"
        }
    }

    SettingsCard {
        objectName: "linearCard"
        visible: tools.connectorsEnabled
        title: "Linear"
        icon: "bug"

        CredentialField {
            Layout.fillWidth: true
            settings: tools
            refusals: page.refusals
            escapeTarget: page
            setting: "linearApiKey"
            title: "Personal API Key"
        }
        TestConnectionRow {
            objectName: "linearTest"
            Layout.fillWidth: true
            card: tools.linear
        }
        PlatformPromptChips {
            objectName: "linearChips"
            Layout.fillWidth: true
            visible: tools.linear.configured
            card: tools.linear
            onChosen: prompt => page.environment.fillChatInput(prompt)
        }
        CardNote {
            Layout.fillWidth: true
            text: "Search issues, fetch one by identifier (ENG-123), list projects."
        }
        SettingsLink {
            text: "Create an API key →"
            url: "https://linear.app/settings/api"
        }
    }
}
