#pragma once
// A sound or music file that could not be loaded: the component's words, the file and the
// decoder's reason, kept apart so that a manager can name the file as its data gives it.
#include <stdexcept>
#include <string>

namespace zelvo {

class EOstrelLoadError : public std::runtime_error {
public:
  EOstrelLoadError(const std::string& AWords, const std::string& AName, const std::string& AReason)
      : std::runtime_error(AWords + AName + ": " + AReason), Words(AWords), Reason(AReason) {}
  // The same message for the file called Name.
  std::string Named(const std::string& Name) const { return Words + Name + ": " + Reason; }

  std::string Words;
  std::string Reason;
};

}  // namespace zelvo
