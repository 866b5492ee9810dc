#pragma once
// Where printed lines go: one line in the pager buffer with -M, else the text and a line end on
// standard output. Lines are written in pieces so that the plain path builds no strings.

#include <string>
#include <string_view>
#include <vector>

#include "service/io/output.hpp"

namespace velmora {

class Emitter {
  public:
    explicit Emitter(std::vector<std::string>* more_buffer) : more_(more_buffer) {}

    void line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        if (more_ != nullptr) {
            std::string text;
            text.reserve(a.size() + b.size() + c.size());
            text.append(a).append(b).append(c);
            more_->push_back(std::move(text));
            return;
        }
        OutputStream& o = out();
        o.write(a);
        o.write(b);
        o.write(c);
        o.put('\n');
    }

  private:
    std::vector<std::string>* more_;
};

}  // namespace velmora
