import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The wizard's first questions: the company, its product and what the product does.
WizardStepPage {
    id: step

    required property CompanySetupViewModel vm

    StepHeader {
        Layout.fillWidth: true
        icon: "building-2"
        title: "Tell us about your company"
        subtitle: "This becomes the foundation of every agent's responses."
    }
    FormField {
        Layout.fillWidth: true
        label: "Company name"
        placeholder: "e.g. Corvanel"

        FormEditor {
            objectName: "companyName"
            accessibleName: "Company name"
            text: step.vm.companyName
            onEdited: text => step.vm.companyName = text
        }
    }
    FormField {
        Layout.fillWidth: true
        label: "Product name"
        placeholder: "Leave blank if same as company"

        FormEditor {
            objectName: "productName"
            accessibleName: "Product name"
            text: step.vm.productName
            onEdited: text => step.vm.productName = text
        }
    }
    FormField {
        Layout.fillWidth: true
        label: "What does your product do?"
        placeholder: "2–4 sentences. Write it like you'd explain it to a new hire."
        required: true

        FormEditor {
            objectName: "productDescription"
            accessibleName: "What does your product do?"
            minLines: 3
            maxLines: 6
            text: step.vm.productDescription
            onEdited: text => step.vm.productDescription = text
        }
    }
}
