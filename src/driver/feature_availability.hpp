#pragma once
// Features of the input group that this build does not provide yet.
//
// The last step of validation: an input that selects such a feature stops
// there, before any result file exists, with one line naming the feature,
// and error_stop. Each feature is one entry of the table in
// feature_availability.cpp; an entry goes when its feature is built.

void refuse_features_not_built(int unit);
