/*
 * Holds the shared pick controller in a function-local static that lives until exit.
 */
#include "scene/SelectionController.h"

TNxSelectionController* TNxSelectionController::Get() {
    static TNxSelectionController instance;
    return &instance;
}
