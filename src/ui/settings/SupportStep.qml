import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The wizard's questions on how support works: escalation, refunds and the usual issues.
WizardStepPage {
    id: step

    required property CompanySetupViewModel vm

    StepHeader {
        Layout.fillWidth: true
        icon: "headphones"
        title: "How does your support work?"
        subtitle: "Agents will follow these rules on every call."
    }
    FormField {
        Layout.fillWidth: true
        label: "Escalation process"
        placeholder: "e.g. If you can't resolve in 5 minutes, create a ticket and CC billing@example.com"
        required: true

        FormEditor {
            objectName: "escalationProcess"
            accessibleName: "Escalation process"
            minLines: 2
            maxLines: 5
            text: step.vm.escalationProcess
            onEdited: text => step.vm.escalationProcess = text
        }
    }
    FormField {
        Layout.fillWidth: true
        label: "Refund or billing policy"
        placeholder: "e.g. Refunds approved within 14 days, handled by billing team only"

        FormEditor {
            objectName: "refundPolicy"
            accessibleName: "Refund or billing policy"
            minLines: 2
            maxLines: 5
            text: step.vm.refundPolicy
            onEdited: text => step.vm.refundPolicy = text
        }
    }
    FormField {
        Layout.fillWidth: true
        label: "Top issues agents handle"
        placeholder: "e.g. GPS not updating, driver app crashes, invoice questions, account access"

        FormEditor {
            objectName: "commonIssues"
            accessibleName: "Top issues agents handle"
            minLines: 2
            maxLines: 5
            text: step.vm.commonIssues
            onEdited: text => step.vm.commonIssues = text
        }
    }
}
