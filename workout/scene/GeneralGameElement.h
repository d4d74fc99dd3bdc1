#pragma once
// A scene element showing one animation file: every model of the file, each
// playing an animation of the file chosen at random and chosen again whenever
// it has run out. The level loads each of its props as one; made by name
// through the factories ("GeneralGameElement") an element has no model and
// draws nothing.
#include <vector>

#include "base/core/NonCopyable.h"
#include "base/core/String.h"
#include "engine/animation/AnimationData.h"
#include "engine/elements/GameElement.h"

class AnimatedModel;
class AnimationControl;
class MaterialCastUtil;

class GeneralGameElement : public GameElement {
public:
    // The loaded file: its models (owned), its animations and the control of
    // the animation each model plays (null when no animation targets it).
    class GameModel : public NonCopyable {
    public:
        // Loads path with the materials of the cast, textures from "[TEXPATH]".
        // A path that does not load gives no models.
        GameModel(const String& path, MaterialCastUtil& castUtil);
        virtual ~GameModel();

        // Advances, samples and boxes every model; an animation that ran out
        // is stopped and another (perhaps the same) started.
        void Update(float dt);
        // Deforms and queues every model under alpha test (>= 128), no blending.
        void Render() const;

        const std::vector<AnimatedModel*>& GetModels() const { return models; }
        const std::vector<AnimationData>& GetAnimations() const { return animations; }
        const std::vector<AnimationControl*>& GetControls() const { return controls; }

    private:
        // Starts a random one of the animations that target model i; none
        // when no animation of the file has a track group for it.
        void PlayRandom(size_t i);

        std::vector<AnimatedModel*> models;
        std::vector<AnimationData> animations;
        std::vector<AnimationControl*> controls;
    };

    // Factory form: no model.
    GeneralGameElement() = default;
    // A clone shows nothing: the model stays with the element it came from.
    GeneralGameElement(const GeneralGameElement& other);
    GeneralGameElement& operator=(const GeneralGameElement&) = delete;
    ~GeneralGameElement() override;

    // A new element over the file at path.
    static GeneralGameElement* Create(const String& path, MaterialCastUtil& castUtil);

    void Render(RendererInterface* renderer) const override;
    void Queue() override;
    void Update(float dt) override;

    const GameModel* GetModel() const { return model; }

private:
    GameModel* model = nullptr;
};
