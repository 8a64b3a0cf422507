/*
 * Cancels the post and flags the shared state, which running() checks too.
 */
#include "assistant/AiCall.h"

namespace tw::assistant {

void AiCall::cancel()
{
    _post.cancel();
    if (_state)
        _state->stopped = true;
}

bool AiCall::running() const
{
    return _post.running() || (_state && _state->reading && !_state->stopped);
}

}
