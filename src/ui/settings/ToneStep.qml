pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The wizard's last questions: the tone of every answer and anything agents must keep in mind.
// A generation that failed says why here, since the wizard comes back to this step.
WizardStepPage {
    id: step

    required property CompanySetupViewModel vm

    StepHeader {
        Layout.fillWidth: true
        icon: "message-square-text"
        title: "What's your communication style?"
        subtitle: "Every response will match this tone."
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: [CompanySetupViewModel.Friendly, CompanySetupViewModel.Professional, CompanySetupViewModel.Technical]

            delegate: ToneRow {
                id: row

                required property int modelData

                Layout.fillWidth: true
                option: row.modelData
                name: step.vm.displayName(row.modelData)
                description: step.vm.toneDescription(row.modelData)
                symbol: step.vm.toneSymbol(row.modelData)
                isSelected: step.vm.tone === row.modelData
                onTapped: step.vm.tone = row.modelData
            }
        }
    }
    FormField {
        Layout.fillWidth: true
        label: "Anything else agents should always remember?"
        placeholder: "e.g. Never promise a specific resolution time. Always thank the customer."

        FormEditor {
            objectName: "extraInstructions"
            accessibleName: "Anything else agents should always remember?"
            minLines: 2
            maxLines: 5
            text: step.vm.extraInstructions
            onEdited: text => step.vm.extraInstructions = text
        }
    }
    GenerationErrorLine {
        objectName: "toneGenerationError"
        Layout.fillWidth: true
        message: step.vm.generationError
    }
}
