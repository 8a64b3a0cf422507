#pragma once

#include "net/ServerPost.h"

#include <memory>

namespace tw::assistant {

// Stops a request under way, the reading of its reply on a worker included; its callback is then
// never called. Harmless after the end. Used on the interface's thread only.
class AiCall {
public:
    // What the post's answer and the reader of its reply look at.
    struct State {
        bool stopped = false;
        bool reading = false;
    };

    AiCall() = default;
    AiCall(net::PostHandle post, std::shared_ptr<State> state)
        : _post(post)
        , _state(std::move(state))
    {
    }

    void cancel();
    // The post runs, or its reply is being read.
    bool running() const;

private:
    net::PostHandle _post;
    std::shared_ptr<State> _state;
};

}
