// The play editor's composition: which features the editor scene is made of, in order.
// Holds nothing; the editor scene owns the features it makes from these factories.
#pragma once

#include "scenes/editor/editor_feature.h"

namespace editor_features {

// The factories of every feature of the app's editor. The order is the order in which the
// features are built and told of each moment (hide and exit go in reverse): a feature comes
// after the features it uses.
EditorFeatureFactories all();

}  // namespace editor_features
