#pragma once
// A game session as the tests start one: the shipped content, nothing printed to the console; a
// session that cannot start is reported as a test failure with its content error.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "game/GameSession.h"

namespace bh::test {

inline std::unique_ptr<GameSession> StartQuietSession(SessionOptions options = {}) {
  options.consoleLog = false;
  ContentError error;
  std::unique_ptr<GameSession> session = GameSession::Create(std::move(options), &error);
  if (!session) ADD_FAILURE() << error.ToString();
  return session;
}

}  // namespace bh::test
