/*
 * Members are built in declaration order, so workers_ exists before flood_ and dispatch_ take it.
 */
#include "alerts/limited_actions.h"

namespace corvane {

LimitedActions::LimitedActions(AlertClock clock, ActionLimits limits)
    : workers_(limits), flood_(workers_, clock), dispatch_(workers_, &flood_) {}

}  // namespace corvane
