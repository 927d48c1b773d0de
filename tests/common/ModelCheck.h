#pragma once
// Qt's QAbstractItemModelTester on a model for as long as a ModelCheck lives: after every change
// the model announces, it checks that the model's answers (row and column counts, indexes,
// parents, data of each role) agree with each other and with the change announced. What it finds
// fails the running test; Qt's tester alone would only log it. Make it on the model's thread, and
// keep the model alive longer.
#include <memory>

class QAbstractItemModel;
class QAbstractItemModelTester;

namespace testing_support {

class ModelCheck {
public:
    explicit ModelCheck(QAbstractItemModel* model);
    ~ModelCheck();
    ModelCheck(const ModelCheck&) = delete;
    ModelCheck& operator=(const ModelCheck&) = delete;

private:
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

}  // namespace testing_support
