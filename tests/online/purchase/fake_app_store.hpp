/*
 * In-memory doubles for the app services, the store controller and the purchasing service: they
 * record calls and keep what they are given, but answer nothing by themselves. The test sets the
 * order. It calls Finish to run the callback kept by the app services, waits until the purchasing
 * double has been handed a listener, then passes that listener the controller, deliveries or
 * failures.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "online/purchase/app_store.hpp"

namespace pallamore::testing {

class FakeAppServices final : public AppServices {
  public:
    State GetState() const override { return state; }
    void Initialize(const std::string& environment, std::function<void()> onFinished) override {
        environments.push_back(environment);
        // The environment is recorded before the throw, so a failed start still leaves an entry
        // while state stays Uninitialized and no callback is kept.
        if (throwOnInitialize)
            throw std::runtime_error("no app services");
        state = State::Initializing;
        finish = std::move(onFinished);
    }
    // The asynchronous start ends.
    void Finish() {
        // Set before the callback runs, so code that asks GetState from inside it already sees
        // Initialized.
        state = State::Initialized;
        if (finish)
            finish();
    }

    State state = State::Uninitialized;
    bool throwOnInitialize = false;
    std::vector<std::string> environments;
    std::function<void()> finish;
};

class FakeStoreController final : public StoreController {
  public:
    const StoreProduct* WithId(const std::string& id) const override {
        auto it = products.find(id);
        return it != products.end() ? &it->second : nullptr;
    }
    void InitiatePurchase(const std::string& id) override { started.push_back(id); }
    void ConfirmPendingPurchase(const StoreProduct& product) override {
        confirmed.push_back(product.transactionId);
    }

    void Add(const std::string& id, std::string price, bool available = true) {
        StoreProduct product;
        product.definitionId = id;
        // The two ids differ on purpose: "gem.big" becomes "store.gem.big", which shows which one
        // a message uses.
        product.storeSpecificId = "store." + id;
        product.availableToPurchase = available;
        product.localizedPriceString = std::move(price);
        products[id] = product;
    }
    // The product as delivered with a transaction.
    StoreProduct Delivery(const std::string& id, const std::string& transaction) const {
        // Works on a copy, so the catalogue entry never gains a transaction or receipt. An id that
        // was not added makes at() throw.
        StoreProduct product = products.at(id);
        product.transactionId = transaction;
        product.receipt = "receipt-secret-" + transaction;
        return product;
    }

    std::map<std::string, StoreProduct> products;
    std::vector<std::string> started;
    std::vector<std::string> confirmed;  // transaction ids
};

class FakePurchasing final : public PurchasingService {
  public:
    void Initialize(std::vector<ProductDefinition> productList,
                    std::shared_ptr<StoreListener> storeListener) override {
        ++initializeCount;
        products = std::move(productList);
        listener = std::move(storeListener);
    }

    int initializeCount = 0;
    std::vector<ProductDefinition> products;
    std::shared_ptr<StoreListener> listener;
};

}  // namespace pallamore::testing
