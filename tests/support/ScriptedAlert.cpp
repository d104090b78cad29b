/*
 * Records the request before the hook runs and reads the script after it, so a hook can inspect
 * last() and still queue the answer.
 */
#include "support/ScriptedAlert.h"

ScriptedAlert::ScriptedAlert()
    : previous_(Alert::setShared(this))
{
}

ScriptedAlert::~ScriptedAlert()
{
    Alert::setShared(previous_);
}

int ScriptedAlert::run(const Request& request)
{
    shown_.append(request);
    if (onShow_)
        onShow_(request);
    if (answers_.empty())
        return defaultAnswer_;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}
